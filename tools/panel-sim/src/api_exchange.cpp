/*
 * Turns a server request into a self-contained value and builds the answers to it in either of two
 * wordings. The factories write the clean body at once and also keep the payload, message or field
 * behind it; styled() later rebuilds the body from those kept parts and never parses the first
 * one. Realistic bodies go through phpJson(), and a success may first pass through
 * _numbersAsText(). The two readers at the end accept single request members in whichever JSON
 * type the client sent.
 */
#include "api_exchange.h"

#include <QHttpServerRequest>
#include <QJsonArray>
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
    // The scheme includes its trailing space. A bare "Bearer" lost that space in trimmed(), so it
    // does not match and the token stays empty; "bearer  abc" yields "abc".
    if (authorization.startsWith(scheme, Qt::CaseInsensitive))
        copy.bearerToken = authorization.mid(scheme.size()).trimmed();
    return copy;
}

std::optional<QJsonObject> ApiRequest::jsonBody() const
{
    // Has to come before the parser, which reports empty input as an error.
    if (body.trimmed().isEmpty())
        return QJsonObject();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An array such as [1] parses without error, so the object check is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

ApiReply ApiReply::data(const QJsonValue &payload)
{
    ApiReply reply;
    reply.kind = Kind::data;
    reply.payload = payload;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("data"), payload}})
                     .toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply ApiReply::error(int status, const QString &message)
{
    ApiReply reply;
    reply.kind = Kind::refusal;
    reply.message = message;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("code"), status},
                                           {QStringLiteral("message"), message}})
                     .toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply ApiReply::invalid(const QString &field, const QString &message)
{
    // error() marks the reply as a refusal. The kind must be overwritten afterwards, or styled()
    // would leave out "errors" and the field name.
    ApiReply reply = error(422, message);
    reply.kind = Kind::invalid;
    reply.field = field;
    return reply;
}

namespace {

// Members that PHP panels hand out as text because the database driver does:
// ids, prices and amounts in cents, traffic in bytes, Unix timestamps.
bool _isTextualNumber(const QString &key)
{
    // These are compared whole, because "u", "d" or "id" as endings would match unrelated names.
    // "plan_id" and "created_at" are caught by the suffixes below.
    static const QStringList exact = {QStringLiteral("id"), QStringLiteral("u"), QStringLiteral("d"),
                                      QStringLiteral("price"), QStringLiteral("balance"),
                                      QStringLiteral("transfer_enable")};
    return exact.contains(key) || key.endsWith(QLatin1String("_id")) || key.endsWith(QLatin1String("_price"))
           || key.endsWith(QLatin1String("_amount")) || key.endsWith(QLatin1String("_balance"))
           || key.endsWith(QLatin1String("_at"));
}

// Rebuilds the tree recursively; `textual` is the verdict on the key that holds this value. {"id":
// 7, "rate": 1.5} becomes {"id": "7", "rate": 1.5}.
QJsonValue _numbersAsText(const QJsonValue &value, bool textual)
{
    if (value.isArray()) {
        QJsonArray array;
        // Items have no key of their own, so bare numbers in an array stay numbers, while objects
        // in it are still judged by their own keys.
        for (const QJsonValue &item : value.toArray())
            array.append(_numbersAsText(item, false));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member)
            *member = _numbersAsText(member.value(), _isTextualNumber(member.key()));
        return object;
    }
    if (textual && value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers go through qint64 because QString::number(double) keeps six significant
        // digits: 1234567 would come out as "1.23457e+06".
        return number == std::trunc(number) ? QString::number(qint64(number)) : QString::number(number);
    }
    return value;
}

} // namespace

// Expects an array or an object; toObject() turns any other value into an empty object, which is
// written as {}.
QByteArray phpJson(const QJsonValue &value)
{
    // QJsonDocument writes compact UTF-8 without escaping "/". Outside strings
    // JSON has neither "/" nor non-ASCII, so both can be escaped on the text.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        if (code == u'/')
            out += "\\/";
        else if (code < 0x80)
            out += char(code);
        else
            out += "\\u" + QByteArray::number(code, 16).rightJustified(4, '0');
    }
    return out;
}

ApiReply ApiReply::styled(PanelStyle style, bool numbersAsText) const
{
    if (style == PanelStyle::clean || kind == Kind::raw)
        return *this;
    ApiReply reply = *this;
    switch (kind) {
    case Kind::data:
        // The members around "data" are the panel's own; clients ignore them.
        reply.body = phpJson(QJsonObject{
            {QStringLiteral("status"), QStringLiteral("success")},
            {QStringLiteral("message"), QStringLiteral("操作成功")},
            {QStringLiteral("data"), numbersAsText ? _numbersAsText(payload, false) : payload},
            {QStringLiteral("error"), QJsonValue::Null},
        });
        break;
    case Kind::refusal:
        // Business refusals (abort(500, …) in the panel) come as a server
        // error; a missing login, an unknown path or method keep their status.
        reply.status = status == 400 ? 500 : status;
        reply.body = phpJson(QJsonObject{{QStringLiteral("message"), message}});
        break;
    case Kind::invalid:
        reply.body = phpJson(QJsonObject{
            {QStringLiteral("message"), message},
            {QStringLiteral("errors"), QJsonObject{{field, QJsonArray{message}}}},
        });
        break;
    case Kind::raw:
        break;
    }
    return reply;
}

// The kind stays raw, so styled() passes the page through unchanged.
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
        // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2. The range check must come first, since
        // converting a double that does not fit is undefined behaviour.
        return static_cast<qint64>(std::trunc(number));
    }
    if (value.isString()) {
        bool ok = false;
        // Text is parsed as a whole number, so " 42 " gives 42, while "12.5", an empty text or an
        // overflowing value ends in nullopt.
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

// A missing member, null, a boolean, an array and an object all read as empty text, so callers
// cannot tell them from "".
QString textMember(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return QString();
}
