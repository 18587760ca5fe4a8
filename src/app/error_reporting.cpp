/*
 * Brings errors from three sources to one log: exceptions handed over by Detached, exceptions
 * leaving an event handler, and QML warnings. Exceptions are turned into text by describe() and
 * also kept in the error history; QML warnings are only logged.
 */
#include "app/error_reporting.h"

#include "util/detached.h"
#include "util/error_history.h"

#include <QDebug>
#include <QQmlEngine>
#include <QQmlError>

namespace ErrorReporting {

QString describe(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try.
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("non-standard exception");
    }
}

void reportUnhandled(const QString &error, const QString &stack)
{
    qCritical().noquote() << QStringLiteral("Unhandled ") + QStringLiteral("VeyraVPN") + QStringLiteral(" startup error: ") + error;
    if (!stack.isEmpty())
        qCritical().noquote() << stack;
}

void reportUnhandled(std::exception_ptr error)
{
    const QString text = describe(error);
    reportUnhandled(text, QString());
    // QML warnings (the other caller) are the developer's, not the user's failures.
    ErrorHistory::instance().record(QStringLiteral("UNHANDLED"), text);
}

void watchEngine(QQmlEngine &engine)
{
    // The engine is also the context object, so the connection ends with it.
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &errors) {
        // The location takes the place of a stack, as the file's URL and the line, such as
        // "Main.qml:12".
        for (const QQmlError &error : errors)
            reportUnhandled(error.description(), error.url().toString() + u':' + QString::number(error.line()));
    });
}

} // namespace ErrorReporting

// Detached's two error functions are defined here and share the code above.
void Detached::reportUnhandled(std::exception_ptr error)
{
    ErrorReporting::reportUnhandled(error);
}

QString Detached::describe(std::exception_ptr error)
{
    return ErrorReporting::describe(error);
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Qt does not support exceptions passing through its event loop, so they must stop here.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorReporting::reportUnhandled(std::current_exception());
        return false;
    }
}
