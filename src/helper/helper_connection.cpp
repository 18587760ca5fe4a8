#include "helper/helper_connection.h"

#include "helper/tunnel_service.h"
#include "util/detached.h"

#include <QDebug>
#include <QPointer>

HelperConnection::HelperConnection(QLocalSocket *socket, PeerCredentials peer, TunnelService *service)
    : QObject(service)
    , m_socket(socket)
    , m_peer(peer)
    , m_service(service)
{
    socket->setParent(this);
    connect(socket, &QLocalSocket::readyRead, this, &HelperConnection::_read);
    connect(socket, &QLocalSocket::disconnected, this, &HelperConnection::_close);
    _read();
}

void HelperConnection::send(const QByteArray &line)
{
    if (!m_closed)
        m_socket->write(line);
}

void HelperConnection::_read()
{
    if (m_closed)
        return;
    m_reader.append(m_socket->readAll());
    while (const std::optional<QByteArray> line = m_reader.next())
        m_queue << *line;
    if (m_reader.overflowed()) {
        qWarning().noquote() << "VeyraVPN helper: a request line from uid" << m_peer.uid << "is too long; closing";
        m_socket->abort();
        _close();
        return;
    }
    if (!m_answering && !m_queue.isEmpty())
        Detached::start(_answerQueued(), [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                qWarning().noquote() << "VeyraVPN helper: answering failed:" << e.what();
            } catch (...) {
            }
        });
}

QCoro::Task<> HelperConnection::_answerQueued()
{
    QPointer<HelperConnection> self(this);
    m_answering = true;
    while (!m_queue.isEmpty() && !m_closed) {
        const QByteArray line = m_queue.takeFirst();
        const QByteArray answer = co_await m_service->handle(this, line);
        if (!self)
            co_return;
        send(answer);
    }
    m_answering = false;
}

void HelperConnection::_close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_queue.clear();
    m_service->connectionClosed(this);
    deleteLater();
}
