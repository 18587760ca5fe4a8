/*
 * Turns fault descriptions into stored faults and plays them back as replies. Faults come in as
 * JSON through Fault::fromJson or as command-line text through addFromFlag; both check the input
 * and explain a refusal through the error pointer. FaultInjector keeps at most one fault per path,
 * and take hands out the matching one per request while counting down its uses. Fault::reply then
 * builds the answer; Delay and Drop have no answer of their own, so the code that took the fault
 * must act on those itself.
 */
#include "fault_injector.h"

#include <QJsonDocument>

namespace {

const QString kAnyPath = QStringLiteral("*");

// The single table behind parsing, printing and the error texts. A new kind needs a row here,
// otherwise it cannot be requested and nameOf returns an empty name for it.
const QMap<QString, Fault::Kind> &kindNames()
{
    static const QMap<QString, Fault::Kind> names{
        {QStringLiteral("delay"), Fault::Kind::Delay},
        {QStringLiteral("http500"), Fault::Kind::Http500},
        {QStringLiteral("envelope"), Fault::Kind::Envelope},
        {QStringLiteral("not-json"), Fault::Kind::NotJson},
        {QStringLiteral("empty"), Fault::Kind::Empty},
        {QStringLiteral("drop"), Fault::Kind::Drop},
    };
    return names;
}

QString knownKinds()
{
    // QMap keeps its keys sorted, so the list reads "delay, drop, empty, envelope, http500,
    // not-json".
    return QStringList(kindNames().keys()).join(QStringLiteral(", "));
}

} // namespace

std::optional<Fault::Kind> Fault::kindFromName(const QString &name)
{
    // Case and surrounding spaces do not matter: " Drop" finds "drop".
    const auto it = kindNames().constFind(name.trimmed().toLower());
    if (it == kindNames().constEnd())
        return std::nullopt;
    return *it;
}

QString Fault::nameOf(Kind kind)
{
    return kindNames().key(kind);
}

std::optional<Fault> Fault::fromJson(const QJsonObject &object, QString *error)
{
    const auto kind = kindFromName(object.value(QStringLiteral("kind")).toString());
    if (!kind) {
        *error = QStringLiteral("unknown fault kind; use one of: %1").arg(knownKinds());
        return std::nullopt;
    }
    Fault fault;
    fault.kind = *kind;
    // Reads one optional number: a missing or null member takes the fallback, while a wrong type
    // or a value outside 0 to 600000 sets the error and returns false.
    const auto number = [&](const char *key, int fallback, int *out) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            *out = fallback;
            return true;
        }
        const auto parsed = integerMember(value);
        if (!parsed || *parsed < 0 || *parsed > 600000) {
            *error = QStringLiteral("\"%1\" must be a whole number from 0 to 600000")
                         .arg(QLatin1String(key));
            return false;
        }
        *out = int(*parsed);
        return true;
    };
    // Evaluation stops at the first bad member, so the error text names that one.
    if (!number("delay_ms", 0, &fault.delayMs) || !number("code", 1001, &fault.code)
        || !number("times", 0, &fault.remaining)) {
        return std::nullopt;
    }
    // Without a wait a delay fault would have no effect, so it is refused.
    if (fault.kind == Kind::Delay && fault.delayMs == 0) {
        *error = QStringLiteral("a delay fault needs \"delay_ms\" above 0");
        return std::nullopt;
    }
    fault.message = object.value(QStringLiteral("message")).toString();
    return fault;
}

QJsonObject Fault::toJson() const
{
    QJsonObject object{{QStringLiteral("kind"), nameOf(kind)},
                       {QStringLiteral("delay_ms"), delayMs},
                       {QStringLiteral("times"), remaining}};
    if (kind == Kind::Envelope) {
        object.insert(QStringLiteral("code"), code);
        object.insert(QStringLiteral("message"), message);
    }
    return object;
}

ApiReply Fault::reply() const
{
    ApiReply answer;
    switch (kind) {
    case Kind::Http500:
        return ApiReply::html(500, QStringLiteral(
            "<html>\r\n<head><title>500 Internal Server Error</title></head>\r\n<body>\r\n"
            "<center><h1>500 Internal Server Error</h1></center>\r\n<hr><center>nginx</center>\r\n"
            "</body>\r\n</html>\r\n"));
    case Kind::Envelope: {
        const QString text = message.isEmpty() ? QStringLiteral("服务器繁忙，请稍后再试") : message;
        answer.body = QJsonDocument(QJsonObject{{QStringLiteral("code"), code},
                                                {QStringLiteral("message"), text}})
                          .toJson(QJsonDocument::Compact);
        return answer; // HTTP 200: the failure is in the envelope only
    }
    case Kind::NotJson:
        return ApiReply::html(200, QStringLiteral(
            "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            "<title>Just a moment...</title></head><body><p>正在检查您的浏览器，请稍候…</p>"
            "</body></html>"));
    case Kind::Empty:
        return answer; // 200, JSON content type, no body
    case Kind::Delay:
    case Kind::Drop:
        break;
    }
    return answer;
}

bool FaultInjector::addFromFlag(const QString &flag, QString *error)
{
    // The last "=" separates path and kind, so the path may contain one itself: "/a?x=1=drop"
    // gives the path "/a?x=1". A result of 0 means an empty path, -1 no "=" at all.
    const qsizetype equals = flag.lastIndexOf(QLatin1Char('='));
    if (equals <= 0) {
        *error = QStringLiteral("--fault \"%1\": expected PATH=KIND[:ARG]").arg(flag);
        return false;
    }
    const QString path = flag.left(equals).trimmed();
    const QString spec = flag.mid(equals + 1);
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    const QString kindName = colon < 0 ? spec : spec.left(colon);
    const QString argument = colon < 0 ? QString() : spec.mid(colon + 1).trimmed();

    if (!isValidPath(path)) {
        *error = QStringLiteral("--fault \"%1\": the path must start with \"/\" or be \"*\"").arg(flag);
        return false;
    }
    const auto kind = Fault::kindFromName(kindName);
    if (!kind) {
        *error = QStringLiteral("--fault \"%1\": unknown kind; use one of: %2").arg(flag, knownKinds());
        return false;
    }
    if (*kind == Fault::Kind::Delay && argument.isEmpty()) {
        *error = QStringLiteral("--fault \"%1\": delay needs the milliseconds, e.g. delay:2000").arg(flag);
        return false;
    }
    Fault fault;
    fault.kind = *kind;
    if (!argument.isEmpty()) {
        bool ok = false;
        const int value = argument.toInt(&ok);
        // An argument on another kind is an error and is not ignored: "drop:3" fails although 3 is
        // a valid number.
        if (!ok || value < 0 || (*kind != Fault::Kind::Delay && *kind != Fault::Kind::Envelope)) {
            *error = QStringLiteral("--fault \"%1\": only delay:MS and envelope:CODE take a number")
                         .arg(flag);
            return false;
        }
        if (*kind == Fault::Kind::Delay)
            fault.delayMs = value;
        else
            fault.code = value;
    }
    set(path, fault);
    return true;
}

std::optional<Fault> FaultInjector::take(const QString &path)
{
    // Exact match first, then "*". Once a path's own fault is used up, the next request for that
    // path falls through to "*".
    auto it = m_faults.find(path);
    if (it == m_faults.end())
        it = m_faults.find(kAnyPath);
    if (it == m_faults.end())
        return std::nullopt;
    // Copied before the countdown, because erasing the entry invalidates the iterator. With
    // remaining at 2, the first call leaves 1 and the second erases the entry; 0 skips the
    // countdown and stays until cleared.
    const Fault fault = *it;
    if (it->remaining > 0 && --it->remaining == 0)
        m_faults.erase(it);
    return fault;
}

QJsonArray FaultInjector::toJson() const
{
    QJsonArray list;
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        QJsonObject entry = it->toJson();
        entry.insert(QStringLiteral("path"), it.key());
        list.append(entry);
    }
    return list;
}

bool FaultInjector::isValidPath(const QString &path)
{
    return path == kAnyPath || path.startsWith(QLatin1Char('/'));
}
