// AppState: signing out.
#include "state/app_state.h"

#include "api/auth_repository.h"

#include <QPointer>

QCoro::Task<> AppState::logout()
{
    QPointer<AppState> self(this);
    // Always ask the controller, not only when connected: a start may still be
    // under way, and the stop also ends stray cores of this configuration.
    if (m_services.proxyController) {
        co_await setConnected(false);
        if (!self)
            co_return;
    }
    if (m_services.authRepository)
        co_await m_services.authRepository->logout();
}
