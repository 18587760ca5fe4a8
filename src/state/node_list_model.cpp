/*
 * Mirrors the node list and the selected id of one AppState as rows. nodesReplaced resets the rows
 * through reload, nodeUpdated refreshes a single row through updateRow, and changed moves the
 * selection mark through followSelection. The rows share their node objects with the state, so a
 * value changed in place is already visible here and only needs a signal to the views.
 */
#include "state/node_list_model.h"

#include "app/app_scope.h"
#include "models/server_node.h"
#include "state/app_state.h"

NodeListModel::NodeListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void NodeListModel::setState(AppState *state)
{
    if (state == m_state)
        return;
    // A previous state that is still alive would otherwise go on resetting and updating these
    // rows.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_state = state;
    if (m_state) {
        m_connections << connect(m_state, &AppState::nodesReplaced, this, &NodeListModel::reload)
                      << connect(m_state, &AppState::nodeUpdated, this, &NodeListModel::updateRow)
                      << connect(m_state, &AppState::changed, this, &NodeListModel::followSelection);
    }
    // Runs for a null state too, which empties the rows, and before stateChanged, so its listeners
    // already find the new rows.
    reload();
    Q_EMIT stateChanged();
}

void NodeListModel::componentComplete()
{
    if (!m_state)
        setState(AppScope::read());
}

const ServerNode *NodeListModel::nodeAt(int row) const
{
    // The range test precedes the cast, because a negative row would turn into a huge size_t.
    return row >= 0 && row < count() ? m_nodes[size_t(row)].get() : nullptr;
}

bool NodeListModel::awaitingList() const
{
    // An idle state counts as awaiting as well, since it has neither data nor error.
    return m_state && !m_state->nodes().hasData() && !m_state->nodes().hasError();
}

int NodeListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant NodeListModel::data(const QModelIndex &index, int role) const
{
    const ServerNode *node = index.isValid() && !index.parent().isValid() ? nodeAt(index.row()) : nullptr;
    if (!node)
        return {};
    switch (role) {
    case NodeIdRole:
        return node->idStr();
    case Qt::DisplayRole:
    case NameRole:
        return node->name;
    case HostRole:
        return node->host;
    case RegionRole:
        return node->region;
    case IsoRole:
        return node->iso;
    case LoadTextRole:
        return node->loadBadgeText();
    case LatencyMsRole:
        // A missing and a negative latency both become -1, so views have one value to test for.
        return node->latencyMs && *node->latencyMs >= 0 ? *node->latencyMs : -1;
    case SelectedRole:
        // An empty id means no selection and must not match a node whose own id is empty.
        return !m_selectedId.isEmpty() && node->idStr() == m_selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> NodeListModel::roleNames() const
{
    return {
        {NodeIdRole, "nodeId"},   {NameRole, "name"},         {HostRole, "host"},
        {RegionRole, "region"},   {IsoRole, "iso"},           {LoadTextRole, "loadText"},
        {LatencyMsRole, "latencyMs"}, {SelectedRole, "selected"},
    };
}

void NodeListModel::reload()
{
    // Kept for the test at the end: replacing five nodes with five others resets the rows without
    // countChanged.
    const int before = count();
    beginResetModel();
    const auto *list = m_state ? m_state->nodes().data() : nullptr;
    // Copies the shared pointers, so the nodes shown stay alive until the next reload even if the
    // state drops its list.
    m_nodes = list ? *list : std::vector<std::shared_ptr<ServerNode>>{};
    // Read inside the reset so that rows and selection change together, leaving followSelection
    // nothing to repeat.
    m_selectedId = m_state ? m_state->selectedNodeIdText() : QString();
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

void NodeListModel::updateRow(int row)
{
    // The state announces rows of its current list; a list it has not
    // announced as replaced yet is not ours to index.
    const auto *list = m_state ? m_state->nodes().data() : nullptr;
    // Length alone is not enough, as a new list may be equally long; the pointer comparison shows
    // that both lists hold the same node at this row.
    if (!list || row < 0 || row >= count() || size_t(row) >= list->size() || (*list)[size_t(row)] != m_nodes[size_t(row)])
        return;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {LatencyMsRole, LoadTextRole});
}

void NodeListModel::followSelection()
{
    // Runs on every notification (once a second while connected): one text
    // comparison unless the selection really moved.
    const QString selected = m_state ? m_state->selectedNodeIdText() : QString();
    if (selected == m_selectedId)
        return;
    // Must be looked up before m_selectedId is overwritten. Either row may be -1: a first
    // selection signals only the new row, a cleared one only the old.
    const int oldRow = rowOf(m_selectedId);
    m_selectedId = selected;
    const int newRow = rowOf(m_selectedId);
    for (const int row : {oldRow, newRow}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {SelectedRole});
    }
}

int NodeListModel::rowOf(const QString &nodeId) const
{
    if (nodeId.isEmpty())
        return -1;
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i]->idStr() == nodeId)
            return int(i);
    }
    return -1;
}
