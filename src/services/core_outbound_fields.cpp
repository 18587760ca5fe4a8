/*
 * Converts outbound fields to JSON and back, with the reading side acting as a strict check.
 * toJson writes the members that the mode and network call for. fromJson reads them through
 * _Reader, which tests each value against a pattern, list or range and remembers its key. A final
 * finish call refuses members that were not read, so a key is accepted only in the mode and
 * network that use it. Refusals are thrown as CoreFieldError.
 */
#include "services/core_outbound_fields.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>

#include <initializer_list>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

// Counted in UTF-16 units, as QString::size does, so an emoji takes two.
constexpr qsizetype kMaxPathLength = 256;

// Never returns, so callers go on to use the value without an else branch. The message gives the
// key and the reason but not the refused value, which keeps user ids and keys out of it.
[[noreturn]] void _refuse(const std::string &field, const std::string &why)
{
    throw CoreFieldError("field " + field + ": " + why);
}

bool _matches(const QString &text, const QRegularExpression &pattern)
{
    return pattern.match(text).hasMatch();
}

bool _isHostName(const QString &text)
{
    // The lookahead limits the whole name to 253 characters. Each label has 1 to 63 characters and
    // neither starts nor ends with a hyphen: "a-b.example" passes, "-a.example" and "a..b" do not.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    return _matches(text, pattern);
}

bool _isIpLiteral(const QString &text)
{
    QHostAddress address;
    // Scope ids ("fe80::1%eth0") name a local interface: not a node address.
    return !text.contains(QLatin1Char('%')) && address.setAddress(text);
}

bool _isHost(const QString &text)
{
    return _isHostName(text) || _isIpLiteral(text);
}

bool _isUuid(const QString &text)
{
    // Checks the hyphenated 8-4-4-4-12 layout in either letter case; the version and variant
    // digits are not examined.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return _matches(text, pattern);
}

bool _isRealityKey(const QString &text)
{
    // A 32-byte key has 256 bits, which at 6 bits a character takes 43 base64url characters
    // without padding.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return _matches(text, pattern);
}

bool _isShortId(const QString &text)
{
    // Zero to eight pairs, so whole bytes only: an empty text and "ab12" pass, "abc" does not.
    static const QRegularExpression pattern(QStringLiteral("^(?:[0-9A-Fa-f]{2}){0,8}$"));
    return _matches(text, pattern);
}

// A URL path with an optional query, as the core sends it in its requests:
// no spaces, controls, quotes or characters that end or escape a target
// (panels do use non-ASCII path segments, which the core encodes).
bool _isUrlPath(const QString &text)
{
    // "/x?a=1" passes; "x" lacks the leading slash, and "/a b" and "/a#b" contain refused
    // characters.
    static const QRegularExpression pattern(QStringLiteral("^/[^\\s\\p{Cc}\\p{Cf}\"'\\\\<>`{}|^#]*$"));
    return text.size() <= kMaxPathLength && _matches(text, pattern);
}

bool _isOneOf(const QString &text, std::initializer_list<const char *> choices)
{
    for (const char *choice : choices) {
        if (text == QLatin1String(choice))
            return true;
    }
    return false;
}

// The uTLS fingerprints the core knows.
bool _isFingerprint(const QString &text)
{
    return _isOneOf(text, {"chrome", "firefox", "safari", "ios", "android", "edge", "360", "qq", "random", "randomized",
                           "randomizednoalpn"});
}

// Hands out checked values from one JSON object and records each key asked for, so that finish can
// tell which members nobody read.
class _Reader
{
public:
    explicit _Reader(const Json &json)
        : m_json(json)
    {
        if (!json.is_object())
            throw CoreFieldError("the fields must be a JSON object");
    }

    QString text(const std::string &key, bool (*valid)(const QString &), const char *expected)
    {
        m_read.insert(key);
        const auto found = m_json.find(key);
        if (found == m_json.end())
            _refuse(key, "missing");
        if (!found->is_string())
            _refuse(key, "not a text");
        const QString value = QString::fromStdString(found->get<std::string>());
        if (!valid(value))
            _refuse(key, std::string("not ") + expected);
        return value;
    }

    qint64 integer(const std::string &key, qint64 low, qint64 high)
    {
        m_read.insert(key);
        const auto found = m_json.find(key);
        if (found == m_json.end())
            _refuse(key, "missing");
        // Only JSON integers count: both 443.0 and "443" are refused.
        if (!found->is_number_integer())
            _refuse(key, "not an integer");
        const qint64 value = found->get<qint64>();
        if (value < low || value > high)
            _refuse(key, "out of range");
        return value;
    }

    // Every member must have been read: anything else is refused.
    void finish() const
    {
        // Call this after the last read, since a member that is still to be read would be refused
        // as unexpected.
        for (auto it = m_json.begin(); it != m_json.end(); ++it) {
            if (!m_read.contains(it.key()))
                _refuse(it.key(), "not expected");
        }
    }

private:
    // Held by reference, so the JSON object must outlive the reader.
    const Json &m_json;
    QSet<std::string> m_read;
};

} // namespace

Json CoreOutboundFields::toJson() const
{
    // The mode stands alone here because fromJson refuses further members in direct mode.
    if (direct)
        return Json{{"mode", "direct"}};
    Json json = {
        {"mode", "proxy"},
        {"userId", userId.toStdString()},
        {"address", address.toStdString()},
        {"port", port},
        {"network", network.toStdString()},
        {"serverName", serverName.toStdString()},
        {"publicKey", publicKey.toStdString()},
        {"shortId", shortId.toStdString()},
        {"fingerprint", fingerprint.toStdString()},
        {"spiderX", spiderX.toStdString()},
    };
    // fromJson accepts a flow for tcp only, so xhttp fields must leave it unset to be read back,
    // as resolve does.
    if (flow)
        json["flow"] = flow->toStdString();
    if (network == u"xhttp") {
        json["xhttpPath"] = xhttpPath.toStdString();
        json["xhttpMode"] = xhttpMode.toStdString();
    }
    return json;
}

CoreOutboundFields CoreOutboundFields::fromJson(const Json &json)
{
    _Reader read(json);
    CoreOutboundFields fields;
    // Read first because the mode decides which other members are expected.
    const QString mode = read.text("mode", [](const QString &m) { return m == u"direct" || m == u"proxy"; }, "direct or proxy");
    if (mode == u"direct") {
        fields.direct = true;
        read.finish();
        return fields;
    }
    fields.userId = read.text("userId", _isUuid, "a UUID");
    fields.address = read.text("address", _isHost, "a host name or IP address");
    // Both bounds are included: 1 and 65535 pass, 0 and 65536 are refused.
    fields.port = read.integer("port", 1, 65535);
    fields.network = read.text("network", [](const QString &n) { return n == u"tcp" || n == u"xhttp"; }, "tcp or xhttp");
    fields.serverName = read.text("serverName", _isHost, "a host name");
    fields.publicKey = read.text("publicKey", _isRealityKey, "a 43-character base64url key");
    fields.shortId = read.text("shortId", _isShortId, "up to 16 hexadecimal digits");
    fields.fingerprint = read.text("fingerprint", _isFingerprint, "a known fingerprint");
    fields.spiderX = read.text("spiderX", _isUrlPath, "a URL path");
    // Each branch reads just its own members, which leaves the other network's to finish: a tcp
    // document that also holds "xhttpPath" fails with "field xhttpPath: not expected".
    if (fields.network == u"tcp") {
        fields.flow = read.text("flow", [](const QString &f) { return _isOneOf(f, {"xtls-rprx-vision", "xtls-rprx-vision-udp443"}); },
                                "a known flow");
    } else {
        fields.xhttpPath = read.text("xhttpPath", _isUrlPath, "a URL path");
        fields.xhttpMode = read.text("xhttpMode", [](const QString &m) { return _isOneOf(m, {"auto", "packet-up", "stream-up", "stream-one"}); },
                                     "a known mode");
    }
    read.finish();
    return fields;
}
