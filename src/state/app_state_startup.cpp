// AppState: starting with the desktop session and connecting by itself.
#include "state/app_state.h"

#include "api/token_store.h"
#include "models/server_node.h"
#include "platform/autostart.h"
#include "state/switch_preference.h"
#include "state/text_preference.h"
#include "util/detached.h"
#include "util/next_emission.h"

#include <QPointer>
#include <algorithm>

// Loads both switches into locals before touching the fields, so a single notification covers the
// two. A preference service that is not there counts as off.
QCoro::Task<> AppState::loadStartupSettings()
{
    // The object can be destroyed while a load is suspended, so self is tested after each wait
    // before a member is read.
    QPointer<AppState> self(this);
    bool launch = false;
    bool connect = false;
    if (m_services.launchAtLoginPreference)
        launch = co_await m_services.launchAtLoginPreference->load();
    if (!self)
        co_return;
    if (m_services.autoConnectPreference)
        connect = co_await m_services.autoConnectPreference->load();
    if (!self || (launch == m_launchAtLogin && connect == m_autoConnect))
        co_return;
    m_launchAtLogin = launch;
    m_autoConnect = connect;
    notify();
}

QCoro::Task<> AppState::setLaunchAtLogin(bool on)
{
    if (on == m_launchAtLogin)
        co_return;
    // The desktop entry goes first: the field and the stored preference follow only when apply
    // returns no failure text.
    if (m_services.autostartEntry) {
        if (const std::optional<QString> failure = m_services.autostartEntry->apply(on)) {
            // The switch stays as the desktop has it.
            Q_EMIT settingFailed(QStringLiteral("开机自启设置失败：") + *failure);
            co_return;
        }
    }
    // Set and announced before the save suspends, so listeners do not wait for the store.
    m_launchAtLogin = on;
    notify();
    if (m_services.launchAtLoginPreference)
        co_await m_services.launchAtLoginPreference->save(on);
}

void AppState::chooseLaunchAtLogin(bool on)
{
    Detached::start(setLaunchAtLogin(on));
}

QCoro::Task<> AppState::setAutoConnect(bool on)
{
    if (on == m_autoConnect)
        co_return;
    m_autoConnect = on;
    // The note tells why an automatic connection was skipped, which no longer matters once the
    // switch is off.
    if (!on)
        m_autoConnectNote.clear();
    notify();
    if (m_services.autoConnectPreference)
        co_await m_services.autoConnectPreference->save(on);
}

void AppState::chooseAutoConnect(bool on)
{
    Detached::start(setAutoConnect(on));
}

void AppState::_rememberConnectedNode()
{
    const std::shared_ptr<ServerNode> node = selectedNode();
    // An unchanged id is not written again, so connecting to the same node twice costs one save.
    if (!node || !m_services.lastNodePreference || m_lastNodeId == node->idStr())
        return;
    m_lastNodeId = node->idStr();
    Detached::startIgnoringErrors(m_services.lastNodePreference->save(*m_lastNodeId));
}

// Goes through settings, last node, token, network and node list in that order, and gives up
// quietly when one of the first three is missing. networkReady is taken by value so that it lives
// in the coroutine frame across the waits.
QCoro::Task<> AppState::connectAtStart(std::function<QCoro::Task<>()> networkReady)
{
    QPointer<AppState> self(this);
    const quint64 pressesBefore = m_userPresses;
    // Asked again after the waits, because the press counter, the connection or the object itself
    // may have changed meanwhile. The self test must come first, since the others read members.
    const auto gaveWay = [&] { return !self || m_disposed || m_userPresses != pressesBefore || m_connected; };

    co_await loadStartupSettings();
    if (gaveWay() || !m_autoConnect || !m_services.lastNodePreference || !m_services.tokenStore)
        co_return;
    const std::optional<QString> nodeId = co_await m_services.lastNodePreference->load();
    if (gaveWay() || !nodeId)
        co_return;
    // An id set in the meantime, as _rememberConnectedNode does, is kept; the loaded one only
    // fills a gap.
    if (!m_lastNodeId)
        m_lastNodeId = nodeId;
    co_await m_services.tokenStore->load();
    if (gaveWay() || !m_services.tokenStore->hasToken())
        co_return;
    if (networkReady)
        co_await networkReady();
    if (gaveWay())
        co_return;
    // The list the views loaded, else a load of its own (a hidden start draws no view).
    if (!m_nodes.data() && !m_nodes.isLoading())
        co_await loadNodes();
    // Another caller's load may still be running. The state is tested again after each emission,
    // since one replacement need not mean that loading is over.
    while (self && m_nodes.isLoading())
        co_await nextEmission(this, &AppState::nodesReplaced);
    if (gaveWay())
        co_return;
    const NodeList *list = m_nodes.data();
    if (!list) {
        m_autoConnectNote = QStringLiteral("节点列表加载失败，未自动连接");
        notify();
        co_return;
    }
    // A saved id can outlive its node, so it is looked up in the loaded list before it is
    // selected.
    const bool present = std::any_of(list->begin(), list->end(), [&](const auto &node) { return node->idStr() == *nodeId; });
    if (!present) {
        m_autoConnectNote = QStringLiteral("上次连接的节点已不在节点列表中，未自动连接");
        notify();
        co_return;
    }
    selectNode(*nodeId);
    // Comes before m_reconnectRun is read below, so the connection gets the run number in force
    // after this call.
    _endReconnect();
    m_reconnectOffered = false;
    // A run of its own: with 自动重连 on, a failure is tried again under the
    // same rules as a lost connection; off, it is shown once.
    co_await _setConnected(true, m_autoReconnect ? std::optional<quint64>(m_reconnectRun) : std::nullopt);
}
