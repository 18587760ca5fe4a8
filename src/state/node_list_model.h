#pragma once

#include "state/app_state.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

class ServerNode;

// The node list of one AppState as rows for list views. The rows are reset
// only when the list itself is replaced; a latency result changes its one row
// and a new selection changes the old and the new selected row, so the
// once-a-second proxy notifications leave delegates alone.
class NodeListModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NodeIdRole = Qt::UserRole + 1,
        NameRole,
        HostRole,
        RegionRole,
        IsoRole,
        LoadTextRole,
        LatencyMsRole, // -1 while not measured or unreachable
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit NodeListModel(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    // Follows `state`; the same state again does nothing.
    void setState(AppState *state);

    int count() const { return int(m_nodes.size()); }
    const ServerNode *nodeAt(int row) const;
    std::shared_ptr<ServerNode> sharedNodeAt(int row) const { return nodeAt(row) ? m_nodes[size_t(row)] : nullptr; }
    // A reload is under way and no list (nor failure) is known: the empty
    // rows say nothing about which nodes exist.
    bool awaitingList() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    // Declared in QML without a state, the model follows the scope's one.
    void componentComplete() override;

Q_SIGNALS:
    void stateChanged();
    void countChanged();

private:
    void reload();
    void updateRow(int row);
    void followSelection();
    int rowOf(const QString &nodeId) const;

    QPointer<AppState> m_state;
    QList<QMetaObject::Connection> m_connections;
    std::vector<std::shared_ptr<ServerNode>> m_nodes;
    QString m_selectedId;
};
