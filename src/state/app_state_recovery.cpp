// AppState: recovering a lost connection (automatic and manual reconnect) and
// checking the core after sleep or a network change.
#include "state/app_state.h"

#include "state/switch_preference.h"
#include "util/detached.h"

#include <QPointer>

QCoro::Task<> AppState::loadAutoReconnect()
{
    if (!m_services.autoReconnectPreference)
        co_return;
    QPointer<AppState> self(this);
    const bool stored = co_await m_services.autoReconnectPreference->load();
    if (!self || stored == m_autoReconnect)
        co_return;
    m_autoReconnect = stored;
    notify();
}

QCoro::Task<> AppState::setAutoReconnect(bool on)
{
    if (on == m_autoReconnect)
        co_return;
    m_autoReconnect = on;
    if (!on && m_reconnect.attempt() > 0) {
        // The tries stop; starting again is left to the user.
        _endReconnect();
        m_reconnectOffered = ReconnectPolicy::isRetryable(m_proxyErrorCode.value_or(QString()));
    }
    notify();
    if (m_services.autoReconnectPreference)
        co_await m_services.autoReconnectPreference->save(on);
}

void AppState::chooseAutoReconnect(bool on)
{
    Detached::start(setAutoReconnect(on));
}

QString AppState::reconnectStatusText() const
{
    if (m_reconnect.attempt() == 0)
        return QString();
    return QStringLiteral("正在重连（第 %1 次）…").arg(m_reconnect.attempt());
}

bool AppState::canReconnect() const
{
    return m_reconnectOffered && !m_connected && m_reconnect.attempt() == 0 && hasSelectedNode();
}

void AppState::reconnect()
{
    if (canReconnect())
        requestConnected(true);
}

void AppState::_onCoreStoppedOnItsOwn(const QString &code)
{
    const bool retryable = ReconnectPolicy::isRetryable(code);
    if (m_autoReconnect && retryable && hasSelectedNode()) {
        _endReconnect(); // a fresh count
        _scheduleReconnect(code);
        return;
    }
    m_reconnectOffered = retryable;
}

bool AppState::_scheduleReconnect(const QString &code)
{
    if (!ReconnectPolicy::isRetryable(code))
        return false;
    const std::optional<std::chrono::seconds> delay = m_reconnect.next();
    if (!delay)
        return false;
    const quint64 run = m_reconnectRun;
    m_scheduleReconnect(*delay, [self = QPointer<AppState>(this), run] {
        if (self)
            self->_reconnectNow(run);
    });
    return true;
}

void AppState::_reconnectNow(quint64 run)
{
    if (m_disposed || run != m_reconnectRun)
        return; // ended meanwhile
    Detached::start(_setConnected(true, run));
}

void AppState::_endReconnect()
{
    m_reconnect.reset();
    ++m_reconnectRun;
}

void AppState::_onCoreExitReported()
{
    if (m_disposed || !m_connected)
        return;
    // A check under way may have read the status before the exit: one more follows it.
    if (m_syncingProxyStatus) {
        m_exitReportedDuringSync = true;
        return;
    }
    Detached::start(syncProxyStatus(true));
}

QCoro::Task<> AppState::handleSystemResumed()
{
    _reprobeLatency();
    // A core that died during sleep is found now, not at the next fifth tick;
    // the status decides whether an automatic reconnect follows.
    co_await syncProxyStatus(true);
}

QCoro::Task<> AppState::handleNetworkChanged()
{
    _reprobeLatency();
    if (m_connected)
        co_await syncProxyStatus(true);
}

void AppState::_reprobeLatency()
{
    if (m_disposed)
        return;
    if (const NodeList *list = m_nodes.data(); list && !list->empty())
        _startProbing(*list);
}
