#pragma once

#include "state/app_state_selector.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ServerNode;

// The home header's status line. While connected it carries the running time,
// so it changes once a second; otherwise the reconnect under way, the last
// failure or "未连接".
struct _HomeStatusSnapshot
{
    bool connected = false;
    QString statusText;

    static _HomeStatusSnapshot from(const AppState &state);
    bool operator==(const _HomeStatusSnapshot &) const = default;
};

// What the start and stop buttons depend on.
struct _ConnectSnapshot
{
    bool hasNode = false;
    bool connected = false;

    static _ConnectSnapshot from(const AppState &state);
    bool operator==(const _ConnectSnapshot &) const = default;
};

// The running-time card: shown only while connected.
struct _RuntimeSnapshot
{
    bool connected = false;
    QString durationText;
    QString trafficText;

    static _RuntimeSnapshot from(const AppState &state);
    bool operator==(const _RuntimeSnapshot &) const = default;
};

// The node card. The list state and the selected node are compared by
// identity; the node's latency changes in place, which the signature catches.
struct _NodeSelectSnapshot
{
    AsyncState<NodeList> nodes = AsyncState<NodeList>::idle();
    std::shared_ptr<ServerNode> selectedNode;
    size_t signature = 0;

    static _NodeSelectSnapshot from(const AppState &state);
    bool operator==(const _NodeSelectSnapshot &other) const;
};

// The proxy mode pill.
struct _ProxyModeSnapshot
{
    QString proxyMode;

    static _ProxyModeSnapshot from(const AppState &state) { return {state.proxyMode()}; }
    bool operator==(const _ProxyModeSnapshot &) const = default;
};

class HomeStatusSelector : public AppStateSelector<_HomeStatusSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool connected() const { return value().connected; }
    QString statusText() const { return value().statusText; }
};

class ConnectSelector : public AppStateSelector<_ConnectSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasNode READ hasNode NOTIFY valueChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool hasNode() const { return value().hasNode; }
    bool connected() const { return value().connected; }
};

class RuntimeSelector : public AppStateSelector<_RuntimeSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool connected READ connected NOTIFY valueChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY valueChanged)
    Q_PROPERTY(QString trafficText READ trafficText NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool connected() const { return value().connected; }
    QString durationText() const { return value().durationText; }
    QString trafficText() const { return value().trafficText; }
};

class NodeSelectSelector : public AppStateSelector<_NodeSelectSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    // The list: no value yet (loading), a value, or a failure.
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY valueChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY valueChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY valueChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY valueChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY valueChanged)
    // The selected node; "XX" and empty texts without one.
    Q_PROPERTY(bool hasNode READ hasNode NOTIFY valueChanged)
    Q_PROPERTY(QString nodeName READ nodeName NOTIFY valueChanged)
    Q_PROPERTY(QString nodeIso READ nodeIso NOTIFY valueChanged)
    Q_PROPERTY(QString loadText READ loadText NOTIFY valueChanged)
    Q_PROPERTY(int latencyMs READ latencyMs NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    bool hasValue() const { return value().nodes.hasData(); }
    bool isEmpty() const { return hasValue() && value().nodes.data()->empty(); }
    bool hasError() const { return value().nodes.hasError(); }
    QString errorText() const;
    bool loading() const { return value().nodes.isLoading(); }
    bool hasNode() const { return value().selectedNode != nullptr; }
    QString nodeName() const;
    QString nodeIso() const;
    QString loadText() const;
    // -1 when not measured or unreachable, as views pass it on.
    int latencyMs() const;
};

class ProxyModeSelector : public AppStateSelector<_ProxyModeSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString proxyMode READ proxyMode NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    QString proxyMode() const { return value().proxyMode; }
};
