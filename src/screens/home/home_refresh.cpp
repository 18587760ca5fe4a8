/*
 * Reloads the nodes in a detached coroutine, holding m_refreshing from before the wait until after
 * it, so a second call in between returns early.
 */
#include "screens/home/home_refresh.h"

#include "app/app_scope.h"
#include "state/app_state.h"
#include "util/detached.h"

HomeRefreshController::HomeRefreshController(QObject *parent)
    : QObject(parent)
{
}

void HomeRefreshController::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    Q_EMIT refreshingChanged();
}

void HomeRefreshController::refresh()
{
    Detached::start(refreshTask());
}

QCoro::Task<> HomeRefreshController::refreshTask()
{
    AppState *appState = m_state ? m_state.data() : AppScope::current();
    if (m_refreshing || !appState)
        co_return;
    QPointer<HomeRefreshController> self(this);
    setRefreshing(true);
    co_await appState->loadNodes();
    // The controller may be destroyed during the reload, and its flag may be touched only if it
    // still exists.
    if (self)
        setRefreshing(false);
}
