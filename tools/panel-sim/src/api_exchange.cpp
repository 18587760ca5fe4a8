#include "api_exchange.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QUrl>

#include <cmath>

ApiRequest ApiRequest::from(const QHttpServerRequest &request)
{
    ApiRequest copy;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: copy.method = QStringLiteral("GET"); break;
    case QHttpServerRequest::Method::Post: copy.method = QStringLiteral("POST"); break;
    case QHttpServerRequest::Method::Delete: copy.method = QStringLiteral("DELETE"); break;
    case QHttpServerRequest::Method::Put: copy.method = QStringLiteral("PUT"); break;
    case QHttpServerRequest::Method::Head: copy.method = QStringLiteral("HEAD"); break;
    default: copy.method = QStringLiteral("OTHER"); break;
    }
    copy.path = request.url().path();
    copy.query = request.query();
    copy.body = request.body();

    const QString authorization = QString::fromLatin1(request.value("Authorization")).trimmed();
    const QString scheme = QStringLiteral("Bearer ");
    if (authorization.startsWith(scheme, Qt::CaseInsensitive))
        copy.bearerToken = authorization.mid(scheme.size()).trimmed();
    return copy;
}

std::optional<QJsonObject> ApiRequest::jsonBody() const
{
    if (body.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

ApiReply ApiReply::data(const QJsonValue &payload)
{
    ApiReply reply;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), payload}})
                     .toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply ApiReply::error(int status, const QString &message)
{
    ApiReply reply;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("code"), status},
                                           {QStringLiteral("message"), message}})
                     .toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply ApiReply::html(int status, const QString &page)
{
    ApiReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = page.toUtf8();
    return reply;
}

std::optional<qint64> integerMember(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Beyond 2^53 a double no longer holds whole numbers exactly.
        if (!std::isfinite(number) || std::fabs(number) > 9007199254740992.0)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(number));
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

QString textMember(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return QString();
}
