// AppState: signing out.
#include "state/app_state.h"

#include "api/auth_repository.h"

#include <QDebug>
#include <QPointer>

QCoro::Task<bool> AppState::logout()
{
    QPointer<AppState> self(this);
    m_loggingOut = true;
    notify();
    const auto done = [&self](bool signedOut) {
        if (self) {
            self->m_loggingOut = false;
            self->notify();
        }
        return signedOut;
    };
    try {
        // Always ask the controller, not only when connected: a start may still
        // be under way, and the stop also ends stray cores of this configuration.
        if (m_services.proxyController) {
            co_await setConnected(false);
            if (!self)
                co_return false;
            if (m_proxyError && co_await _coreStillRuns())
                co_return done(false); // signing out would leave a core nobody can stop
            if (!self)
                co_return false;
        }
        if (m_services.authRepository)
            co_await m_services.authRepository->logout();
    } catch (...) {
        done(false);
        throw;
    }
    co_return done(true);
}

QCoro::Task<bool> AppState::_coreStillRuns()
{
    QPointer<AppState> self(this);
    const std::optional<QString> stopError = m_proxyError;
    try {
        const ProxyStatus status = co_await m_services.proxyController->status();
        if (!self)
            co_return true;
        if (!status.running)
            co_return false;
        _applyProxyStatus(status, false); // shown as running again: it is
        m_proxyError = stopError;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("VeyraVPN logout: the core's status after a failed stop is unknown");
    }
    co_return true;
}
