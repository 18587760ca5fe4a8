#pragma once

#include "helper/peer_access.h"
#include "services/helper_protocol.h"

#include <QByteArrayList>
#include <QLocalSocket>
#include <QObject>
#include <QTimer>

#include <chrono>

class TunnelService;

// One client's connection to the helper: reads request lines, has the service
// answer them one after another, and tells the service when it closes.
class HelperConnection : public QObject
{
    Q_OBJECT

public:
    HelperConnection(QLocalSocket *socket, PeerCredentials peer, quint64 serial, std::chrono::milliseconds idleLimit, TunnelService *service);
    ~HelperConnection() override;

    // Requests read ahead but not yet answered, and answer bytes not yet
    // taken by the client: past these the connection stops reading, so a
    // client that sends without reading fills its own socket, not the helper.
    static constexpr int kMaxQueued = 4;
    static constexpr qint64 kMaxUnsent = 64 * 1024;
    static constexpr qint64 kReadChunk = 16 * 1024;

    const PeerCredentials &peer() const { return m_peer; }
    // Unique among the helper's connections, never reused.
    quint64 serial() const { return m_serial; }
    void send(const QByteArray &line);
    bool isClosed() const { return m_closed; }

private:
    void _read();
    bool _full() const;
    QCoro::Task<> _answerQueued();
    void _idle();
    void _close();

    QLocalSocket *m_socket;
    PeerCredentials m_peer;
    quint64 m_serial;
    TunnelService *m_service;
    HelperProtocol::LineReader m_reader;
    QByteArrayList m_queue;
    QTimer m_idleTimer;
    bool m_answering = false;
    bool m_closed = false;
};
