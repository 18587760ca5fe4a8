#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// One request as the fixture saw it.
struct RecordedRequest
{
    QByteArray method;
    QString path;
    QString query; // as sent, empty when there was none
    std::map<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    bool hasHeader(const char *name) const { return headers.count(QByteArray(name)) > 0; }
    QByteArray header(const char *name) const
    {
        const auto found = headers.find(QByteArray(name));
        return found == headers.end() ? QByteArray() : found->second;
    }
};

// What the fixture answers.
struct CannedReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool hang = false; // accept the request and never answer
    int delayMs = 0;   // answer this much later
    std::vector<std::pair<QByteArray, QByteArray>> headers; // more headers
};

// A panel stand-in on 127.0.0.1 with a port of its own; every path is
// answered by `answer`.
class PanelFixture
{
public:
    using Answer = std::function<CannedReply(const RecordedRequest &)>;

    explicit PanelFixture(Answer answer = {}) : m_answer(std::move(answer))
    {
        m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
            RecordedRequest recorded;
            recorded.method = request.method() == QHttpServerRequest::Method::Post ? "POST" : "GET";
            recorded.path = request.url().path();
            recorded.query = request.url().query(QUrl::FullyEncoded);
            for (const auto &[name, value] : request.headers())
                recorded.headers[name.toLower()] = value;
            recorded.body = request.body();
            requests.push_back(recorded);

            const CannedReply reply = m_answer ? m_answer(recorded) : CannedReply{200, "application/json", "{}"};
            if (reply.hang) {
                m_hanging.push_back(std::move(responder));
                return;
            }
            if (reply.delayMs > 0) {
                auto later = std::make_shared<QHttpServerResponder>(std::move(responder));
                QTimer::singleShot(reply.delayMs, [later, reply] { send(*later, reply); });
                return;
            }
            send(responder, reply);
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    void setAnswer(Answer answer) { m_answer = std::move(answer); }
    void answerWith(CannedReply reply)
    {
        m_answer = [reply](const RecordedRequest &) { return reply; };
    }

    QString baseUrl(const QString &path = QString()) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
    }
    bool listening() const { return m_port > 0; }

    std::vector<RecordedRequest> requests;

private:
    static void send(QHttpServerResponder &responder, const CannedReply &reply)
    {
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        if (!reply.contentType.isEmpty())
            responder.writeHeader("Content-Type", reply.contentType);
        for (const auto &[name, value] : reply.headers)
            responder.writeHeader(name, value);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        responder.writeBody(reply.body);
    }

    Answer m_answer;
    QHttpServer m_server;
    std::vector<QHttpServerResponder> m_hanging;
    quint16 m_port = 0;
};

// A loopback base URL where nothing listens: connections are refused.
inline QString refusedBaseUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

#ifdef Q_OS_UNIX
// A loopback listener whose accept queue is full and never drained: the
// system drops further connection attempts without any answer, so they hang
// until the client gives up, like a server behind a black hole.
class FullListener
{
public:
    FullListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // A backlog of 0 still queues one connection: this one fills it.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), length) != 0)
            m_port = 0;
    }
    ~FullListener()
    {
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;

    bool isValid() const { return m_port != 0; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};
#endif
