/*
 * Copies what each home widget needs out of the application state into small snapshots, which the
 * selectors then serve as properties. Equality between snapshots tells whether anything shown has
 * changed, so a displayed value has to take part in the comparison, directly or through the
 * signature.
 */
#include "app/proxy_failure_message.h"
#include "screens/home/home_selectors.h"

#include "api/api_exception.h"
#include "models/server_node.h"

#include <QHash>

// The order sets the priority: connected hides a reconnect, and a reconnect hides the last error.
// An attempt count of 0 means no reconnect is shown.
_HomeStatusSnapshot _HomeStatusSnapshot::from(const AppState &state)
{
    if (state.connected())
        return {true, QStringLiteral("已连接 · ") + state.proxyDurationDisplay()};
    if (state.reconnectAttempt() > 0)
        return {false, state.reconnectStatusText()};
    const std::optional<QString> &error = state.proxyError();
    // The readable sentence; the code and the core's lines are in the message bar's details.
    return {false, error && !error->isEmpty() ? ProxyFailureMessage::split(*error).summary : QStringLiteral("未连接")};
}

_ConnectSnapshot _ConnectSnapshot::from(const AppState &state)
{
    return {state.hasSelectedNode(), state.connected()};
}

_RuntimeSnapshot _RuntimeSnapshot::from(const AppState &state)
{
    return {state.connected(), state.proxyDurationDisplay(), state.proxyTrafficDisplay()};
}

_NodeSelectSnapshot _NodeSelectSnapshot::from(const AppState &state)
{
    _NodeSelectSnapshot snapshot;
    snapshot.nodes = state.nodes();
    snapshot.selectedNode = state.selectedNode();
    // May be null when nothing is selected; the hash below then uses empty texts and 0 in its
    // place.
    const ServerNode *node = snapshot.selectedNode.get();
    // The list's identity stands for the list; only the shown node's values
    // can change in place.
    snapshot.signature = qHashMulti(0, static_cast<const void *>(snapshot.nodes.data()), state.selectedNodeIdText(),
                                    node ? node->name : QString(), node ? node->iso : QString(),
                                    node ? node->renderSignature() : size_t(0));
    return snapshot;
}

// Two snapshots can share one node object, and comparing its fields would then compare them with
// themselves. The signature keeps the values as they were when each snapshot was taken.
bool _NodeSelectSnapshot::operator==(const _NodeSelectSnapshot &other) const
{
    return nodes == other.nodes && selectedNode == other.selectedNode && signature == other.signature;
}

QString NodeSelectSelector::errorText() const
{
    return hasError() ? ApiException::userMessage(value().nodes.error(), QStringLiteral("加载失败，请稍后再试")) : QString();
}

QString NodeSelectSelector::nodeName() const
{
    return value().selectedNode ? value().selectedNode->name : QString();
}

QString NodeSelectSelector::nodeIso() const
{
    return value().selectedNode ? value().selectedNode->iso : QStringLiteral("XX");
}

QString NodeSelectSelector::loadText() const
{
    return value().selectedNode ? value().selectedNode->loadBadgeText() : QString();
}

int NodeSelectSelector::latencyMs() const
{
    const auto &node = value().selectedNode;
    // A measured 0 is kept as 0, while a missing or negative latency becomes -1.
    return node && node->latencyMs && *node->latencyMs >= 0 ? *node->latencyMs : -1;
}
