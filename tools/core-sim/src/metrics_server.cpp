/*
 * Serves one HTTP route with counters that are computed, not measured: each value is the time
 * since construction multiplied by a fixed rate. The answer kind chosen at construction decides
 * whether a request gets those counters, a variation of them, or a broken reply. The owner
 * constructs the object, calls listen() once, and requests are then handled from the Qt event
 * loop.
 */
#include "metrics_server.h"

#include <QCoreApplication>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

namespace coresim {
namespace {

// Simulated throughput in bytes per millisecond (about 31 kB/s up, 173 kB/s down).
constexpr qint64 _uplinkBytesPerMs = 31;
constexpr qint64 _downlinkBytesPerMs = 173;

} // namespace

MetricsServer::MetricsServer(Counting counting, Answer answer, QObject *parent)
    : QObject(parent), m_tcp(new QTcpServer(this)), m_counting(std::move(counting)), m_answer(answer)
{
    // The time base of the counters; it is not restarted, so successive replies do not go
    // backwards.
    m_uptime.start();
    m_http.route(QStringLiteral("/debug/vars"), QHttpServerRequest::Method::Get, [this] {
        switch (m_answer) {
        case Answer::Garbage:
            return QHttpServerResponse("application/json", "{\"stats\": {\"outbound\": <not json>", QHttpServerResponse::StatusCode::Ok);
        case Answer::ServerError:
            return QHttpServerResponse("text/plain", "internal error (ORLIVO_CORE_SIM_MODE=metrics-500)\n",
                                       QHttpServerResponse::StatusCode::InternalServerError);
        case Answer::Oversized: {
            // Valid counters, but far more than any client should read.
            QJsonObject padded = vars();
            padded.insert(QStringLiteral("padding"), QString(1024 * 1024, QLatin1Char('x')));
            return QHttpServerResponse(padded);
        }
        // Both kinds share the reply below; vars() itself decides between numbers and text.
        case Answer::Counters:
        case Answer::CountersAsText:
            break;
        }
        return QHttpServerResponse(vars());
    });
}

bool MetricsServer::listen(const QHostAddress &address, quint16 port, QString *errorText)
{
    if (!m_tcp->listen(address, port)) {
        *errorText = m_tcp->errorString();
        return false;
    }
    // Attached only after listening succeeded; on failure the caller gets the socket's error text
    // instead.
    m_http.bind(m_tcp);
    return true;
}

QJsonObject MetricsServer::vars() const
{
    // Read once, so the counters in a reply belong to the same moment. After 2000 ms each counted
    // tag shows 62000 bytes up and 346000 down.
    const qint64 elapsedMs = m_uptime.elapsed();
    const auto counterValue = [&](qint64 bytes) {
        return m_answer == Answer::CountersAsText ? QJsonValue(QString::number(bytes)) : QJsonValue(bytes);
    };

    // Stays an empty object when both directions are off, so stats.outbound is present in the
    // reply either way.
    QJsonObject outbound;
    if (m_counting.uplink || m_counting.downlink) {
        for (const QString &tag : m_counting.outboundTags) {
            if (tag.isEmpty())
                continue;
            QJsonObject counters;
            if (m_counting.uplink)
                counters.insert(QStringLiteral("uplink"), counterValue(elapsedMs * _uplinkBytesPerMs));
            if (m_counting.downlink)
                counters.insert(QStringLiteral("downlink"), counterValue(elapsedMs * _downlinkBytesPerMs));
            // Inserting replaces an existing key, so a repeated tag appears once and is not added
            // up.
            outbound.insert(tag, counters);
        }
    }

    return QJsonObject{
        {QStringLiteral("cmdline"), QJsonArray::fromStringList(QCoreApplication::arguments())},
        {QStringLiteral("uptimeMs"), elapsedMs},
        {QStringLiteral("stats"), QJsonObject{{QStringLiteral("outbound"), outbound}}},
    };
}

} // namespace coresim
