#include "screens/nodes_screen_selector.h"

#include "api/api_exception.h"
#include "models/server_node.h"

#include <QHash>

namespace {

size_t combine(size_t seed, size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

NodesScreenSnapshot NodesScreenSnapshot::from(const AppState &state)
{
    NodesScreenSnapshot snapshot;
    snapshot.nodes = state.nodes();
    snapshot.selectedNode = state.selectedNode();
    snapshot.selectedNodeId = state.selectedNodeIdText();
    snapshot.connected = state.connected();
    size_t signature = std::hash<const void *>()(snapshot.nodes.data());
    signature = combine(signature, qHash(snapshot.selectedNodeId));
    signature = combine(signature, snapshot.connected ? 1 : 0);
    if (const NodeList *list = snapshot.nodes.data()) {
        for (const auto &node : *list) {
            signature = combine(signature, qHash(node->idStr()));
            signature = combine(signature, qHash(node->region));
            signature = combine(signature, qHash(node->iso));
            signature = combine(signature, qHash(node->name));
            signature = combine(signature, node->renderSignature());
        }
    }
    snapshot.signature = signature;
    return snapshot;
}

bool NodesScreenSnapshot::operator==(const NodesScreenSnapshot &other) const
{
    return nodes == other.nodes && selectedNode == other.selectedNode && selectedNodeId == other.selectedNodeId
           && connected == other.connected && signature == other.signature;
}

QString NodesScreenSelector::errorText() const
{
    return hasError() ? ApiException::userMessage(value().nodes.error(), QStringLiteral("加载失败，请稍后再试")) : QString();
}

QString NodesScreenSelector::currentName() const
{
    return value().selectedNode ? value().selectedNode->name : QString();
}

QString NodesScreenSelector::currentLoadText() const
{
    return value().selectedNode ? value().selectedNode->loadBadgeText() : QString();
}

int NodesScreenSelector::currentLatencyMs() const
{
    const auto &node = value().selectedNode;
    return node && node->latencyMs && *node->latencyMs >= 0 ? *node->latencyMs : -1;
}
