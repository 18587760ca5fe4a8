#pragma once

#include <QApplication>
#include <QString>

#include <exception>

class QQmlEngine;

// The last line of defence: errors that escape everything else are printed to
// the debug console and the application keeps running.
namespace ErrorReporting {

// "Unhandled VeyraVPN startup error: <error>" followed by the stack or location.
void reportUnhandled(const QString &error, const QString &stack);
void reportUnhandled(std::exception_ptr error);
QString describe(std::exception_ptr error);

// QML errors are printed the engine's usual way and forwarded to the report.
void watchEngine(QQmlEngine &engine);

} // namespace ErrorReporting

// An application whose event delivery is guarded: an exception thrown from an
// event handler is reported and counts as handled instead of ending the process.
// A widgets application, because the tray icon and its menu are widgets.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
