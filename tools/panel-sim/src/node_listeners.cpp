#include "node_listeners.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr int kFirstHostOctet = 10;

QString hostFor(qsizetype index)
{
    return QStringLiteral("127.0.0.%1").arg(kFirstHostOctet + index);
}

} // namespace

NodeListeners::NodeListeners(QObject *parent)
    : QObject(parent)
{
}

bool NodeListeners::open(const QList<NodeSeed> &nodes, QString *error)
{
    // Some systems route only 127.0.0.1; then all nodes share it on distinct ports.
    QTcpServer probe;
    m_sharedAddress = !probe.listen(QHostAddress(hostFor(0)), 0);
    probe.close();

    m_endpoints.clear();
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QString host = m_sharedAddress ? QStringLiteral("127.0.0.1") : hostFor(i);
        QTcpServer *server = listenOn(host, error);
        if (!server)
            return false;
        m_endpoints.append({host, server->serverPort()});
        if (!nodes.at(i).reachable) {
            // Keep the port number but stop listening: connections are refused.
            server->close();
            server->deleteLater();
        }
    }
    return true;
}

QTcpServer *NodeListeners::listenOn(const QString &host, QString *error)
{
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress(host), 0)) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(host, server->errorString());
        delete server;
        return nullptr;
    }
    connect(server, &QTcpServer::newConnection, server, [server] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            // The probe only needs the handshake; end the connection politely.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
        }
    });
    return server;
}
