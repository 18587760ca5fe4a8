#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServer>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

class QTcpServer;

namespace coresim {

// Serves GET /debug/vars like the core's metrics endpoint: traffic totals per
// outbound tag under "stats"."outbound", growing with the time since start.
class MetricsServer : public QObject
{
    Q_OBJECT

public:
    enum class Answer { Counters, CountersAsText, Garbage, ServerError, Oversized };

    struct Counting
    {
        QStringList outboundTags;
        bool uplink = false;
        bool downlink = false;
    };

    MetricsServer(Counting counting, Answer answer, QObject *parent = nullptr);

    // Binds the address; on failure returns false and sets errorText.
    bool listen(const QHostAddress &address, quint16 port, QString *errorText);

    QJsonObject vars() const;

private:
    QHttpServer m_http;
    QTcpServer *m_tcp = nullptr;
    QElapsedTimer m_uptime;
    Counting m_counting;
    Answer m_answer;
};

} // namespace coresim
