#include "screens/region_nodes_model.h"

#include "models/node_inference.h"
#include "models/server_node.h"
#include "state/node_list_model.h"

#include <algorithm>

RegionNodesModel::RegionNodesModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    connect(this, &QAbstractItemModel::rowsInserted, this, &RegionNodesModel::countMayHaveChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &RegionNodesModel::countMayHaveChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &RegionNodesModel::countMayHaveChanged);
}

void RegionNodesModel::setSourceModel(QAbstractItemModel *model)
{
    Q_ASSERT(!model || qobject_cast<NodeListModel *>(model));
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QSortFilterProxyModel::setSourceModel(model);
    if (model) {
        // Regions come and go only with rows; a latency result merely reorders.
        connect(model, &QAbstractItemModel::modelReset, this, &RegionNodesModel::sourceRowsChanged);
        connect(model, &QAbstractItemModel::rowsInserted, this, &RegionNodesModel::sourceRowsChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RegionNodesModel::sourceRowsChanged);
    }
    sort(0);
    sourceRowsChanged();
}

const NodeListModel *RegionNodesModel::nodes() const
{
    return static_cast<const NodeListModel *>(sourceModel());
}

void RegionNodesModel::setRegion(const QString &region)
{
    if (region == m_region)
        return;
    m_region = region;
    invalidateRowsFilter();
    Q_EMIT regionChanged();
    countMayHaveChanged();
}

void RegionNodesModel::setSortByLatency(bool on)
{
    if (on == m_sortByLatency)
        return;
    m_sortByLatency = on;
    invalidate();
    Q_EMIT sortByLatencyChanged();
}

QStringList RegionNodesModel::presentRegions(const std::vector<std::shared_ptr<ServerNode>> &nodes)
{
    QStringList regions;
    for (const auto &node : nodes) {
        if (!regions.contains(node->region))
            regions << node->region;
    }
    std::stable_sort(regions.begin(), regions.end(), [](const QString &a, const QString &b) {
        const int ia = NodeInference::regionSortIndex(a);
        const int ib = NodeInference::regionSortIndex(b);
        return ia != ib ? ia < ib : a < b;
    });
    return regions;
}

int RegionNodesModel::sortLatency(const ServerNode &node)
{
    return node.latencyMs && *node.latencyMs >= 0 ? *node.latencyMs : (1 << 30);
}

void RegionNodesModel::sourceRowsChanged()
{
    const NodeListModel *source = nodes();
    // A refresh empties the rows until its answer comes: the chips and the
    // chosen region wait for it, so a region still offered stays chosen.
    if (source && source->awaitingList()) {
        countMayHaveChanged();
        return;
    }
    std::vector<std::shared_ptr<ServerNode>> all;
    for (int row = 0; source && row < source->count(); ++row)
        all.push_back(source->sharedNodeAt(row));
    const QStringList chips = QStringList{kAllRegions} + presentRegions(all);
    if (chips != m_regionChips) {
        m_regionChips = chips;
        Q_EMIT regionChipsChanged();
    }
    // A region that disappeared with a reload (or a failed one) falls back to all regions.
    if (!m_regionChips.contains(m_region))
        setRegion(kAllRegions);
    countMayHaveChanged();
}

void RegionNodesModel::countMayHaveChanged()
{
    if (rowCount() != m_lastCount) {
        m_lastCount = rowCount();
        Q_EMIT countChanged();
    }
}

bool RegionNodesModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const ServerNode *node = nodes() ? nodes()->nodeAt(sourceRow) : nullptr;
    return node && (m_region == kAllRegions || node->region == m_region);
}

bool RegionNodesModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const ServerNode *a = nodes()->nodeAt(left.row());
    const ServerNode *b = nodes()->nodeAt(right.row());
    const int ra = NodeInference::regionSortIndex(a->region);
    const int rb = NodeInference::regionSortIndex(b->region);
    if (ra != rb)
        return ra < rb;
    if (a->region != b->region)
        return a->region < b->region;
    if (m_sortByLatency) {
        const int la = sortLatency(*a);
        const int lb = sortLatency(*b);
        if (la != lb)
            return la < lb;
    }
    return left.row() < right.row();
}
