/*
 * Builds the nodes screen's snapshot and derives the card's texts from it. Handles to the list and
 * the selected node are kept beside a hash of the displayed values, because nodes change in place
 * and the handles alone would still compare equal.
 */
#include "screens/nodes_screen_selector.h"

#include "api/api_exception.h"
#include "models/server_node.h"

#include <QHash>

NodesScreenSnapshot NodesScreenSnapshot::from(const AppState &state)
{
    NodesScreenSnapshot snapshot;
    snapshot.nodes = state.nodes();
    snapshot.selectedNode = state.selectedNode();
    snapshot.selectedNodeId = state.selectedNodeIdText();
    snapshot.connected = state.connected();
    // Starts from the list's address, which is null without data; the loop is then skipped and
    // only the id and the connected flag are added.
    size_t signature = std::hash<const void *>()(snapshot.nodes.data());
    signature = qHashMulti(signature, qHash(snapshot.selectedNodeId));
    signature = qHashMulti(signature, snapshot.connected ? 1 : 0);
    if (const NodeList *list = snapshot.nodes.data()) {
        for (const auto &node : *list) {
            // Each result feeds the next call, so the signature covers the nodes in list order. A
            // newly displayed node value must be added here, or its change goes unnoticed.
            signature = qHashMulti(signature, qHash(node->idStr()));
            signature = qHashMulti(signature, qHash(node->region));
            signature = qHashMulti(signature, qHash(node->iso));
            signature = qHashMulti(signature, qHash(node->name));
            signature = qHashMulti(signature, node->renderSignature());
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
    // Views get -1 for no latency, a negative one or no node; 0 passes through.
    return node && node->latencyMs && *node->latencyMs >= 0 ? *node->latencyMs : -1;
}
