/*
 * Filters and sorts a NodeListModel by the shared DashboardRules and keeps the region options and
 * row count in step with the rows that pass. The setters store a changed filter, run it again and
 * announce it. rowsMayHaveChanged, which also runs on insertions, removals and resets, then
 * recomputes the derived values and signals those that differ.
 */
#include "screens/windows/visible_nodes_model.h"

#include "models/server_node.h"
#include "screens/windows/dashboard_rules.h"
#include "state/node_list_model.h"

VisibleNodesModel::VisibleNodesModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_region(DashboardRules::kAllRegions)
    , m_regionOptions{DashboardRules::kAllRegions}
{
    setDynamicSortFilter(true);
    // Regions come and go only with rows; a latency result merely reorders.
    connect(this, &QAbstractItemModel::rowsInserted, this, &VisibleNodesModel::rowsMayHaveChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &VisibleNodesModel::rowsMayHaveChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &VisibleNodesModel::rowsMayHaveChanged);
}

void VisibleNodesModel::setSourceModel(QAbstractItemModel *model)
{
    // nodes() casts without checking, so the source must be a NodeListModel or null.
    Q_ASSERT(!model || qobject_cast<NodeListModel *>(model));
    QSortFilterProxyModel::setSourceModel(model);
    // Without a sort column the proxy keeps the source order; choosing column 0 puts lessThan into
    // effect.
    sort(0);
    rowsMayHaveChanged();
}

void VisibleNodesModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_normalizedQuery = query.trimmed().toLower();
    // The normalized query must be stored by now, because this call runs filterAcceptsRow, which
    // reads it.
    invalidateRowsFilter();
    Q_EMIT queryChanged();
    rowsMayHaveChanged();
}

void VisibleNodesModel::setRegion(const QString &region)
{
    if (region == m_region)
        return;
    m_region = region;
    invalidateRowsFilter();
    Q_EMIT regionChanged();
    // Needed even when no row comes or goes: the chosen region is itself one of the options.
    rowsMayHaveChanged();
}

const NodeListModel *VisibleNodesModel::nodes() const
{
    return static_cast<const NodeListModel *>(sourceModel());
}

bool VisibleNodesModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const ServerNode *node = nodes() ? nodes()->nodeAt(sourceRow) : nullptr;
    return node && DashboardRules::matches(*node, m_normalizedQuery, m_region);
}

bool VisibleNodesModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const ServerNode *a = nodes()->nodeAt(left.row());
    const ServerNode *b = nodes()->nodeAt(right.row());
    const int la = DashboardRules::sortLatency(*a);
    const int lb = DashboardRules::sortLatency(*b);
    return la != lb ? la < lb : a->name < b->name;
}

void VisibleNodesModel::rowsMayHaveChanged()
{
    std::vector<std::shared_ptr<ServerNode>> visible;
    visible.reserve(size_t(rowCount()));
    // Proxy rows are filtered and sorted, so each is mapped back to its source row before the node
    // is fetched.
    for (int row = 0; row < rowCount(); ++row)
        visible.push_back(nodes()->sharedNodeAt(mapToSource(index(row, 0)).row()));
    const QStringList options = DashboardRules::regionOptions(visible, m_region);
    if (options != m_regionOptions) {
        m_regionOptions = options;
        Q_EMIT regionOptionsChanged();
    }
    if (rowCount() != m_lastCount) {
        m_lastCount = rowCount();
        Q_EMIT countChanged();
    }
}
