#pragma once

#include "state/app_state_selector.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ServerNode;

// What the nodes screen shows above its rows: the load state of the list and
// the current node. Node objects change in place while latencies arrive, so
// the snapshot carries a signature over every node's displayed values.
struct NodesScreenSnapshot
{
    AsyncState<NodeList> nodes = AsyncState<NodeList>::idle();
    std::shared_ptr<ServerNode> selectedNode;
    QString selectedNodeId;
    bool connected = false;
    size_t signature = 0;

    static NodesScreenSnapshot from(const AppState &state);
    bool operator==(const NodesScreenSnapshot &other) const;
};

class NodesScreenSelector : public AppStateSelector<NodesScreenSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    // The list: no value yet (loading), a value, or a failure.
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY valueChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY valueChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY valueChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY valueChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY valueChanged)
    // The current node card.
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY valueChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY valueChanged)
    Q_PROPERTY(QString currentLoadText READ currentLoadText NOTIFY valueChanged)
    Q_PROPERTY(int currentLatencyMs READ currentLatencyMs NOTIFY valueChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool hasValue() const { return value().nodes.hasData(); }
    bool isEmpty() const { return hasValue() && value().nodes.data()->empty(); }
    bool hasError() const { return value().nodes.hasError(); }
    QString errorText() const;
    bool loading() const { return value().nodes.isLoading(); }
    bool hasCurrent() const { return value().selectedNode != nullptr; }
    QString currentName() const;
    QString currentLoadText() const;
    int currentLatencyMs() const;
    bool connected() const { return value().connected; }
};
