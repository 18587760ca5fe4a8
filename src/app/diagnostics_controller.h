#pragma once

#include "services/diagnostics_report.h"
#include "state/app_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// "复制诊断信息": gathers the facts support asks for first from the state, its
// services and the core, removes every secret the state knows of, and puts the
// report on the clipboard as plain text.
class DiagnosticsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static inline const QString kCopied = QStringLiteral("诊断信息已复制");

    explicit DiagnosticsController(QObject *parent = nullptr);

    // For tests: the state (default: the application's).
    void setState(AppState *state) { m_state = state; }
    bool busy() const { return m_busy; }

    // Copies the report and says so in the window's message bar.
    Q_INVOKABLE void copy();
    QCoro::Task<> copyTask();

    // The report of the state now; never fails. The core is asked for its
    // version and manifest check, which may take a moment.
    static QCoro::Task<QString> report(QPointer<AppState> state);
    // Puts the report on the clipboard and shows the confirmation; for the
    // tray menu, which has no controller of its own.
    static QCoro::Task<> copyReport(QPointer<AppState> state);

    // The parts that need no waiting, for tests.
    static DiagnosticsFacts stateFacts(const AppState &state);
    static SecretRedactor redactorFor(const AppState &state);

Q_SIGNALS:
    void busyChanged();

private:
    QPointer<AppState> m_state;
    bool m_busy = false;
};
