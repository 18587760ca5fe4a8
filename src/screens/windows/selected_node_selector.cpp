/*
 * Copies the selected node's display values out of the state; no selection gives the default
 * snapshot, and a missing or negative latency becomes -1.
 */
#include "screens/windows/selected_node_selector.h"

#include "models/server_node.h"

SelectedNodeSnapshot SelectedNodeSnapshot::from(const AppState &state)
{
    const std::shared_ptr<ServerNode> node = state.selectedNode();
    if (!node)
        return {};
    const int latency = node->latencyMs && *node->latencyMs >= 0 ? *node->latencyMs : -1;
    return {true, node->name, node->region, latency};
}
