#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>

#include <optional>

class QHttpServerRequest;

// One panel request, copied out of the server's request object so that it can
// be answered later (delays) without touching the connection's state.
struct ApiRequest
{
    QString method; // "GET", "POST", "DELETE", ...
    QString path;
    QUrlQuery query;
    QByteArray body;
    QString bearerToken; // empty when the request carries none

    static ApiRequest from(const QHttpServerRequest &request);

    // The body as a JSON object; nothing when the body is not one (an empty body
    // counts as an empty object).
    std::optional<QJsonObject> jsonBody() const;
};

// One answer: status, content type and body bytes.
struct ApiReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;

    // {"data": …} with HTTP 200.
    static ApiReply data(const QJsonValue &payload);
    // {"code": status, "message": …} with that HTTP status.
    static ApiReply error(int status, const QString &message);
    static ApiReply html(int status, const QString &page);
};

// Lenient readers for request members: clients send numbers as JSON numbers or
// as decimal texts.
std::optional<qint64> integerMember(const QJsonValue &value);
QString textMember(const QJsonValue &value);
