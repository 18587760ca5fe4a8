#include "helper/helper_connection.h"

#include "helper/tunnel_service.h"
#include "util/detached.h"

#include <QDebug>
#include <QPointer>

HelperConnection::HelperConnection(QLocalSocket *socket, PeerCredentials peer, quint64 serial, std::chrono::milliseconds idleLimit,
                                   TunnelService *service)
    : QObject(service)
    , m_socket(socket)
    , m_peer(peer)
    , m_serial(serial)
    , m_service(service)
{
    socket->setParent(this);
    // Qt reads no further ahead than this; the kernel's buffer holds the rest.
    socket->setReadBufferSize(kReadChunk);
    connect(socket, &QLocalSocket::readyRead, this, &HelperConnection::_read);
    connect(socket, &QLocalSocket::bytesWritten, this, &HelperConnection::_read);
    connect(socket, &QLocalSocket::disconnected, this, &HelperConnection::_close);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleLimit);
    connect(&m_idleTimer, &QTimer::timeout, this, &HelperConnection::_idle);
    m_idleTimer.start();
    _read();
}

// The socket is our child and is deleted after this destructor: its last
// signals (a disconnection) must not reach a connection half gone.
HelperConnection::~HelperConnection()
{
    m_closed = true;
    if (m_socket)
        m_socket->disconnect(this);
}

void HelperConnection::send(const QByteArray &line)
{
    if (!m_closed)
        m_socket->write(line);
}

bool HelperConnection::_full() const
{
    return m_queue.size() >= kMaxQueued || m_socket->bytesToWrite() > kMaxUnsent;
}

void HelperConnection::_read()
{
    if (m_closed)
        return;
    // Lines are taken only while there is room for them; what the client
    // sends meanwhile waits in its socket.
    while (!_full()) {
        if (const std::optional<QByteArray> line = m_reader.next()) {
            m_queue << *line;
            continue;
        }
        if (m_reader.overflowed() || m_socket->bytesAvailable() == 0)
            break;
        m_reader.append(m_socket->read(kReadChunk));
    }
    if (m_reader.overflowed()) {
        qWarning().noquote() << "VeyraVPN helper: a request line from uid" << m_peer.uid << "is too long; closing";
        m_socket->abort();
        _close();
        return;
    }
    // Answers wait while the client has not taken the earlier ones.
    if (!m_answering && !m_queue.isEmpty() && m_socket->bytesToWrite() <= kMaxUnsent) {
        m_idleTimer.stop();
        Detached::start(_answerQueued(), [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                qWarning().noquote() << "VeyraVPN helper: answering failed:" << e.what();
            } catch (...) {
            }
        });
    }
}

QCoro::Task<> HelperConnection::_answerQueued()
{
    QPointer<HelperConnection> self(this);
    m_answering = true;
    while (!m_queue.isEmpty() && !m_closed && m_socket->bytesToWrite() <= kMaxUnsent) {
        const QByteArray line = m_queue.takeFirst();
        const QByteArray answer = co_await m_service->handle(this, line);
        if (!self)
            co_return;
        send(answer);
    }
    m_answering = false;
    if (m_closed)
        co_return;
    if (m_queue.isEmpty())
        m_idleTimer.start();
    // Room again: what waited in the socket is read now (or once the
    // client has taken its answers).
    _read();
}

void HelperConnection::_idle()
{
    // A connection that holds a tunnel stays as long as its client; one that
    // holds nothing and asks nothing is closed, so idle ones cannot pile up.
    if (m_closed || m_answering || !m_queue.isEmpty())
        return;
    if (m_service->ownsTunnel(this)) {
        m_idleTimer.start();
        return;
    }
    qInfo().noquote() << "VeyraVPN helper: closing an idle connection of uid" << m_peer.uid;
    m_socket->abort();
    _close();
}

void HelperConnection::_close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_idleTimer.stop();
    m_queue.clear();
    m_service->connectionClosed(this);
    deleteLater();
}
