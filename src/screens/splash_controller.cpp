#include "screens/splash_controller.h"

#include "api/auth_repository.h"
#include "app/app_scope.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/timeout.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

SplashController::SplashController(QObject *parent)
    : QObject(parent)
{
}

void SplashController::setLimits(std::chrono::milliseconds decideLimit, std::chrono::milliseconds minimumShown)
{
    m_decideLimit = decideLimit;
    m_minimumShown = minimumShown;
}

void SplashController::start()
{
    if (m_started)
        return;
    m_started = true;
    Detached::start(decide());
}

QCoro::Task<bool> SplashController::restoreStartupState()
{
    AppState *state = AppScope::read();
    co_await state->initializeSession();
    co_return co_await state->services().authRepository->isLoggedIn();
}

QCoro::Task<> SplashController::decide()
{
    QPointer<SplashController> self(this);
    QElapsedTimer clock;
    clock.start();
    bool signedIn = false;
    try {
        // (An if rather than ?: — GCC 12 mishandles coroutine calls in conditional expressions.)
        if (m_restore)
            signedIn = co_await withTimeout(m_restore(), m_decideLimit);
        else
            signedIn = co_await withTimeout(restoreStartupState(), m_decideLimit);
    } catch (...) {
        // A failed or slow restore counts as signed out.
    }
    if (!self)
        co_return;
    const auto shown = std::chrono::milliseconds(clock.elapsed());
    if (shown < m_minimumShown) {
        QTimer rest;
        rest.setSingleShot(true);
        rest.setTimerType(Qt::PreciseTimer); // a coarse timer may fire a little early
        rest.start(m_minimumShown - shown);
        co_await rest;
    }
    if (!self || m_navigated)
        co_return;
    m_navigated = true;
    Q_EMIT decided(signedIn ? QStringLiteral("/main") : QStringLiteral("/login"));
}
