#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class NodeListModel;
class ServerNode;

// The nodes screen's rows: the nodes of the chosen region (or all), grouped
// by region in region order and, inside a region, fastest first or in the
// list's order. Sorting stays live, so a latency result moves its one row.
class RegionNodesModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY regionChanged)
    Q_PROPERTY(bool sortByLatency READ sortByLatency WRITE setSortByLatency NOTIFY sortByLatencyChanged)
    // "全部" followed by the regions of all nodes, in region order.
    Q_PROPERTY(QStringList regionChips READ regionChips NOTIFY regionChipsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static inline const QString kAllRegions = QStringLiteral("全部");

    explicit RegionNodesModel(QObject *parent = nullptr);

    QString region() const { return m_region; }
    void setRegion(const QString &region);
    bool sortByLatency() const { return m_sortByLatency; }
    void setSortByLatency(bool on);
    QStringList regionChips() const { return m_regionChips; }
    int count() const { return rowCount(); }

    void setSourceModel(QAbstractItemModel *model) override;

    // The distinct regions of `nodes`, by region order (then by name for
    // regions outside the known ones).
    static QStringList presentRegions(const std::vector<std::shared_ptr<ServerNode>> &nodes);
    // Latency used for ordering: unmeasured nodes count as 2^30 ms.
    static int sortLatency(const ServerNode &node);

Q_SIGNALS:
    void regionChanged();
    void sortByLatencyChanged();
    void regionChipsChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    const NodeListModel *nodes() const;
    void sourceRowsChanged();
    void countMayHaveChanged();

    QString m_region = kAllRegions;
    bool m_sortByLatency = true;
    QStringList m_regionChips{kAllRegions};
    int m_lastCount = 0;
};
