/*
 * Runs the connect request as a detached coroutine, with m_starting both reported to the view and
 * used as the gate: while it is set, start and stop do nothing. The flag is raised before the
 * first suspension and lowered once the request returns, and only then is a failure shown.
 */
#include "screens/home/connect_controls.h"

#include "app/app_scope.h"
#include "app/proxy_failure_message.h"
#include "state/app_state.h"
#include "util/detached.h"

ConnectControlsController::ConnectControlsController(QObject *parent)
    : QObject(parent)
{
}

AppState *ConnectControlsController::state() const
{
    return m_state ? m_state.data() : AppScope::current();
}

void ConnectControlsController::setStarting(bool starting)
{
    if (starting == m_starting)
        return;
    m_starting = starting;
    Q_EMIT startingChanged();
}

void ConnectControlsController::start()
{
    Detached::start(startTask());
}

QCoro::Task<> ConnectControlsController::startTask()
{
    AppState *appState = state();
    if (m_starting || !appState)
        co_return;
    // Both objects can be destroyed during the await, so each is watched and tested separately
    // afterwards.
    QPointer<ConnectControlsController> self(this);
    QPointer<AppState> stateGuard(appState);
    setStarting(true);
    co_await appState->setConnected(true);
    // The controls may have gone with their screen while the start ran.
    if (!self)
        co_return;
    setStarting(false);
    if (!stateGuard)
        co_return;
    // An error counts as this start's failure only if the state is still not connected.
    if (!stateGuard->connected() && stateGuard->proxyError())
        ProxyFailureMessage::show(*stateGuard, *stateGuard->proxyError());
}

void ConnectControlsController::stop()
{
    if (m_starting)
        return;
    if (AppState *appState = state())
        appState->requestConnected(false);
}
