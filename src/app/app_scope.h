#pragma once

#include "state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// How views reach the one AppState. QML binds to `AppScope.state.<property>`
// (a dependency: re-evaluated on every change) or calls its invokables from
// handlers (no dependency). C++ reads it with AppScope::read().
class AppScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppState *state READ state CONSTANT)

public:
    // Called once by the application root before any view is created.
    static void provide(AppState *state);
    // The state the root provided. Reading it before the root did is a programming error.
    static AppState *read();
    // The same, or nullptr outside the application (tests that build a view alone).
    static AppState *current() { return s_state; }

    static AppScope *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    AppState *state() const { return read(); }

private:
    explicit AppScope(QObject *parent = nullptr) : QObject(parent) {}
    static QPointer<AppState> s_state;
};
