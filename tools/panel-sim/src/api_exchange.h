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

// How the panel words its answers.
enum class PanelStyle {
    // As V2Board-style PHP panels answer: every "/" escaped and non-ASCII as
    // \uXXXX; ids, prices, traffic and timestamps as text; extra envelope
    // members; refusals as HTTP 500 {"message"}, validation failures as
    // Laravel's 422 {"message", "errors"}, a missing login as 403 {"message"}.
    realistic,
    // Plain shapes: raw UTF-8, numbers as numbers, {"data"} and
    // {"code", "message"} with the refusal's own 4xx status.
    clean,
};

// One answer: status, content type and body bytes (in the clean style), and
// what it means, so that another style can word it its own way.
struct ApiReply
{
    enum class Kind {
        raw,      // pages and injected faults: sent as they are
        data,     // a success carrying `payload`
        refusal,  // the panel refuses: `message`
        invalid,  // a request member fails validation: `field`, `message`
    };

    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    Kind kind = Kind::raw;
    QJsonValue payload;
    QString message;
    QString field;

    // {"data": …} with HTTP 200.
    static ApiReply data(const QJsonValue &payload);
    // {"code": status, "message": …} with that HTTP status.
    static ApiReply error(int status, const QString &message);
    // A request member that fails validation: 422 {"code": 422, "message": …}.
    static ApiReply invalid(const QString &field, const QString &message);
    static ApiReply html(int status, const QString &page);

    // This answer as the given style words it. `numbersAsText` is false where
    // a route mixes numbers and texts on purpose (the node list).
    ApiReply styled(PanelStyle style, bool numbersAsText = true) const;
};

// JSON as PHP's json_encode writes it by default: compact, "/" as "\/" and
// every character outside ASCII as \uXXXX (UTF-16 units, lower-case hex).
QByteArray phpJson(const QJsonValue &value);

// Lenient readers for request members: clients send numbers as JSON numbers or
// as decimal texts.
std::optional<qint64> integerMember(const QJsonValue &value);
QString textMember(const QJsonValue &value);
