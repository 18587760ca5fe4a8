#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppState;

// The home screen's start and stop. It keeps only whether a start it asked
// for is still under way; the application state shows no busy state.
class ConnectControlsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool starting READ starting NOTIFY startingChanged)

public:
    explicit ConnectControlsController(QObject *parent = nullptr);

    // The scope's state unless a test hands in its own.
    void setState(AppState *state) { m_state = state; }

    bool starting() const { return m_starting; }

    // Ignored while a start is under way. A start that fails shows its error
    // in the message bar, each time, even when it is the same as before.
    Q_INVOKABLE void start();
    QCoro::Task<> startTask();
    // Ignored while starting; no busy state and no message.
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void startingChanged();

private:
    AppState *state() const;
    void setStarting(bool starting);

    QPointer<AppState> m_state;
    bool m_starting = false;
};
