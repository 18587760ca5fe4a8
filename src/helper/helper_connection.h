#pragma once

#include "helper/peer_access.h"
#include "services/helper_protocol.h"

#include <QByteArrayList>
#include <QLocalSocket>
#include <QObject>

class TunnelService;

// One client's connection to the helper: reads request lines, has the service
// answer them one after another, and tells the service when it closes.
class HelperConnection : public QObject
{
    Q_OBJECT

public:
    HelperConnection(QLocalSocket *socket, PeerCredentials peer, TunnelService *service);

    const PeerCredentials &peer() const { return m_peer; }
    void send(const QByteArray &line);
    bool isClosed() const { return m_closed; }

private:
    void _read();
    QCoro::Task<> _answerQueued();
    void _close();

    QLocalSocket *m_socket;
    PeerCredentials m_peer;
    TunnelService *m_service;
    HelperProtocol::LineReader m_reader;
    QByteArrayList m_queue;
    bool m_answering = false;
    bool m_closed = false;
};
