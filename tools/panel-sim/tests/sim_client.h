#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include <optional>

struct SimResponse
{
    int status = 0; // 0 when no HTTP answer arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentType;
    QByteArray body;

    // The body as a JSON object (empty when it is none).
    QJsonObject json() const;
    // The envelope's "data" member.
    QJsonValue data() const { return json().value(QStringLiteral("data")); }
    QString message() const { return json().value(QStringLiteral("message")).toString(); }
};

// Blocking HTTP calls against the simulator, bounded by a time limit; never
// through a proxy.
class SimClient
{
public:
    explicit SimClient(QString baseUrl);

    void setToken(const QString &token) { m_token = token; }

    SimResponse get(const QString &pathAndQuery);
    SimResponse post(const QString &pathAndQuery, const std::optional<QJsonObject> &body = {});
    SimResponse postRaw(const QString &pathAndQuery, const QByteArray &body);
    SimResponse send(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body = {});

    // Signs in and keeps the token; returns it (empty on failure).
    QString login(const QString &email, const QString &password);
    // Registers a fresh account and keeps its token.
    QString registerFresh(const QString &emailPrefix);

private:
    QNetworkAccessManager m_network;
    QString m_baseUrl;
    QString m_token;
};

inline const QString kDemoEmail = QStringLiteral("demo@veyra.example");
inline const QString kDemoPassword = QStringLiteral("veyra-demo-2026");
