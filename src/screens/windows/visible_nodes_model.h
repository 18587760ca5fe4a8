#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class NodeListModel;

// The dashboard's node selector rows: the nodes matching the search text and
// the region filter, fastest first and then by name. Sorting stays live, so a
// latency result moves its row without rebuilding the list.
class VisibleNodesModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString region READ region WRITE setRegion NOTIFY regionChanged)
    Q_PROPERTY(QStringList regionOptions READ regionOptions NOTIFY regionOptionsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit VisibleNodesModel(QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString region() const { return m_region; }
    void setRegion(const QString &region);
    // "全部节点", the chosen region and the regions of the visible rows.
    QStringList regionOptions() const { return m_regionOptions; }
    int count() const { return rowCount(); }

    void setSourceModel(QAbstractItemModel *model) override;

Q_SIGNALS:
    void queryChanged();
    void regionChanged();
    void regionOptionsChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    const NodeListModel *nodes() const;
    void rowsMayHaveChanged();

    QString m_query;
    QString m_normalizedQuery;
    QString m_region;
    QStringList m_regionOptions;
    int m_lastCount = 0;
};
