/*
 * Sends HTTP requests to the simulator and blocks until the answer is in, so tests can be written
 * as plain sequences. get(), post() and postRaw() all end in send(), which adds the token held in
 * m_token and packs the outcome into a SimResponse. login() and registerFresh() store the token
 * from their answer, so they come before requests that need an account.
 */
#include "sim_client.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTest>
#include <QUuid>

namespace {
constexpr int kRequestLimitMs = 20000;
}

QJsonObject SimResponse::json() const
{
    // Invalid JSON or a non-object gives an empty object, so message() is then empty and data()
    // undefined.
    return QJsonDocument::fromJson(body).object();
}

SimClient::SimClient(QString baseUrl)
    : m_baseUrl(std::move(baseUrl))
{
    m_network.setProxy(QNetworkProxy::NoProxy);
}

SimResponse SimClient::get(const QString &pathAndQuery)
{
    return send("GET", pathAndQuery);
}

SimResponse SimClient::post(const QString &pathAndQuery, const std::optional<QJsonObject> &body)
{
    // Without a value the body is zero bytes long, not an empty JSON object.
    return send("POST", pathAndQuery,
                body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray());
}

SimResponse SimClient::postRaw(const QString &pathAndQuery, const QByteArray &body)
{
    return send("POST", pathAndQuery, body);
}

SimResponse SimClient::send(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body)
{
    QNetworkRequest request(QUrl(m_baseUrl + pathAndQuery));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
    // A dropped connection must show as an error, not be retried silently.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    auto *payload = new QBuffer;
    payload->setData(body);
    QNetworkReply *reply = m_network.sendCustomRequest(request, verb, payload);
    // The upload reads from the buffer while the request runs, so the reply owns it and both are
    // freed together.
    payload->setParent(reply);

    SimResponse response;
    // qWaitFor() keeps the event loop running, which the transfer needs to make progress. After a
    // timeout the status stays 0.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kRequestLimitMs)) {
        reply->abort();
        response.error = QNetworkReply::TimeoutError;
    } else {
        response.error = reply->error();
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        response.body = reply->readAll();
    }
    reply->deleteLater();
    return response;
}

QString SimClient::login(const QString &email, const QString &password)
{
    const SimResponse response = post(QStringLiteral("/api/v1/passport/auth/login"),
                                      QJsonObject{{QStringLiteral("email"), email},
                                                  {QStringLiteral("password"), password}});
    // A failed login also clears the previous token, so later calls carry no Authorization header.
    m_token = response.data().toObject().value(QStringLiteral("auth_data")).toString();
    return m_token;
}

QString SimClient::registerFresh(const QString &emailPrefix)
{
    // Ten random hex digits keep addresses with the same prefix apart.
    const QString email = emailPrefix + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::Id128).left(10) + QStringLiteral("@mail.example");
    const SimResponse response = post(QStringLiteral("/api/v1/passport/auth/register"),
                                      QJsonObject{{QStringLiteral("email"), email},
                                                  {QStringLiteral("password"), QStringLiteral("password-123")},
                                                  {QStringLiteral("device_id"), QStringLiteral("dev:test")}});
    m_token = response.data().toObject().value(QStringLiteral("auth_data")).toString();
    return m_token;
}
