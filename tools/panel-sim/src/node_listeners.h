#pragma once

#include "catalogue.h"

#include <QList>
#include <QObject>

class QTcpServer;

// Real TCP endpoints for the seeded nodes, so that latency probes and the proxy
// preflight measure real connections. Each node gets its own loopback address
// (127.0.0.x); reachable nodes accept and close connections, the others point
// at a port nobody listens on. Nothing ever binds outside 127.0.0.0/8.
class NodeListeners : public QObject
{
    Q_OBJECT
public:
    explicit NodeListeners(QObject *parent = nullptr);

    // One endpoint per seed, in order. False when not even 127.0.0.1 could be used.
    bool open(const QList<NodeSeed> &nodes, QString *error);
    const QList<NodeEndpoint> &endpoints() const { return m_endpoints; }
    // True when 127.0.0.x could not be bound and every node shares 127.0.0.1.
    bool sharedAddress() const { return m_sharedAddress; }

private:
    QTcpServer *listenOn(const QString &host, QString *error);

    QList<NodeEndpoint> m_endpoints;
    bool m_sharedAddress = false;
};
