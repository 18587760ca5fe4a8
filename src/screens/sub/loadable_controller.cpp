/*
 * Keeps the load flags a screen binds to and turns exceptions into display text. Both ensureLoaded
 * and load end in the subclass's startLoad, which reports back through publish and publishFlags.
 */
#include "screens/sub/loadable_controller.h"

#include "api/api_exception.h"

LoadableController::LoadableController(QObject *parent)
    : QObject(parent)
{
}

void LoadableController::ensureLoaded()
{
    // An earlier error also blocks the automatic load, so after a failure only an explicit load()
    // tries again.
    if (!m_hasValue && !m_hasError)
        load();
}

void LoadableController::load()
{
    startLoad();
}

QString LoadableController::failureText(std::exception_ptr error, const QString &fallback)
{
    if (!error)
        return fallback;
    // Rethrowing is how the type behind an exception_ptr is found; the ApiException handler stands
    // before the general one so that its own message wins.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.message();
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? fallback : text;
    } catch (...) {
        return fallback;
    }
}

void LoadableController::publishFlags(bool hasValue, const std::exception_ptr &error)
{
    m_hasValue = hasValue;
    m_hasError = error != nullptr;
    m_errorText = error ? ApiException::userMessage(error, QStringLiteral("加载失败，请稍后再试")) : QString();
    // Sent even when the flags are unchanged, because subclasses notify their own data properties,
    // such as a ticket's subject, through this signal. The fields are set first so that handlers
    // read the new state.
    Q_EMIT loadStateChanged();
}
