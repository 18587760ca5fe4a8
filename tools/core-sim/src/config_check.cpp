/*
 * Checks a core configuration in JSON and collects the values the rest of the program needs from
 * it in a CheckedConfig. The text is parsed and wrapped in a root _Node, and one function per
 * section walks down from there, reading values through typed accessors that throw _ConfigError at
 * the first problem. checkConfigText() catches that error and returns its message, so no
 * _ConfigError leaves this code. Outbounds have to be checked before routing, because the rules
 * are compared with the outbound tags collected by then. Members that no check asks for are
 * ignored.
 */
#include "config_check.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace coresim {
namespace {

// Thrown by _Node::fail() and caught in checkConfigText(). It does not derive from std::exception,
// so a handler for that type would miss it.
struct _ConfigError
{
    QString message;
};

// One JSON value with the path it was reached by, so that every rejection
// names the member at fault ("outbounds[0].streamSettings.security").
class _Node
{
public:
    _Node(QJsonValue value, QString path) : m_value(std::move(value)), m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    // A JSON null counts as present: an optional member set to null is not skipped but fails its
    // type check.
    bool present() const { return !m_value.isUndefined(); }

    // Does not throw: a missing key, or a parent that is no object, gives an absent node that
    // still knows its path. Lookups can therefore be chained, and the error comes from the first
    // accessor that needs the value. The root has an empty path, so its members are called
    // "inbounds", not ".inbounds".
    _Node member(const QString &key) const
    {
        const QJsonValue value = m_value.isObject() ? m_value.toObject().value(key) : QJsonValue(QJsonValue::Undefined);
        return _Node(value, m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key);
    }

    // An index out of range gives an absent node, as does a value that is no array. Callers take
    // their loop limit from arraySize(), which has checked both.
    _Node element(qsizetype index) const
    {
        return _Node(m_value.toArray().at(index), QStringLiteral("%1[%2]").arg(m_path).arg(index));
    }

    [[noreturn]] void fail(const QString &problem) const
    {
        // Both texts go into one arg() call, so a "%1" inside a value quoted from the
        // configuration is not taken for a placeholder.
        throw _ConfigError{QStringLiteral("%1: %2").arg(m_path, problem)};
    }

    void requirePresent() const
    {
        if (!present())
            fail(QStringLiteral("missing"));
    }

    // Often called only for its check, with the result dropped: it turns "absent" and "not an
    // object" into two different messages before members are read.
    QJsonObject object() const
    {
        requirePresent();
        if (!m_value.isObject())
            fail(QStringLiteral("must be an object"));
        return m_value.toObject();
    }

    // Returns the size so that callers can check and loop with one call. A minimum of 0 allows an
    // empty array, but the member itself must still be there.
    qsizetype arraySize(qsizetype minimum) const
    {
        requirePresent();
        if (!m_value.isArray())
            fail(QStringLiteral("must be an array"));
        const qsizetype size = m_value.toArray().size();
        if (size < minimum)
            fail(QStringLiteral("must hold at least %1 element(s)").arg(minimum));
        return size;
    }

    QString string() const
    {
        requirePresent();
        if (!m_value.isString())
            fail(QStringLiteral("must be a string"));
        return m_value.toString();
    }

    // Blanks alone count as empty, but the text is returned untrimmed: " a " passes and keeps its
    // blanks.
    QString nonEmptyString() const
    {
        const QString text = string();
        if (text.trimmed().isEmpty())
            fail(QStringLiteral("must not be empty"));
        return text;
    }

    // The comparison is exact, including case. The quoted names are gathered on the way so that
    // the message can list them all. No return follows the loop because fail() does not come back.
    QString oneOf(std::initializer_list<const char *> allowed) const
    {
        const QString text = string();
        QStringList names;
        for (const char *name : allowed) {
            if (text == QLatin1String(name))
                return text;
            names << QStringLiteral("\"%1\"").arg(QLatin1String(name));
        }
        fail(QStringLiteral("must be one of %1, got \"%2\"").arg(names.join(QStringLiteral(", ")), text));
    }

    qint64 integer(qint64 minimum, qint64 maximum) const
    {
        requirePresent();
        const double number = m_value.toDouble();
        if (!m_value.isDouble() || std::trunc(number) != number || number < double(minimum) || number > double(maximum))
            fail(QStringLiteral("must be an integer from %1 to %2").arg(minimum).arg(maximum));
        return qint64(number);
    }

    bool boolean() const
    {
        requirePresent();
        if (!m_value.isBool())
            fail(QStringLiteral("must be true or false"));
        return m_value.toBool();
    }

private:
    QJsonValue m_value;
    QString m_path;
};

void _checkAddressList(const _Node &list, bool withPrefix, qsizetype minimum)
{
    const qsizetype size = list.arraySize(minimum);
    for (qsizetype i = 0; i < size; ++i) {
        const _Node entry = list.element(i);
        const QString text = entry.string();
        // parseSubnet() also takes a bare address, but a prefix length is required here.
        const bool valid = withPrefix ? text.contains(QLatin1Char('/')) && QHostAddress::parseSubnet(text).second >= 0
                                      : !QHostAddress(text).isNull();
        if (!valid)
            entry.fail(withPrefix ? QStringLiteral("\"%1\" is not an address with prefix length").arg(text)
                                  : QStringLiteral("\"%1\" is not an IP address").arg(text));
    }
}

// The log section is required, since object() rejects an absent node; only its level may be left
// out.
void _checkLog(const _Node &log)
{
    log.object();
    if (log.member(QStringLiteral("loglevel")).present())
        log.member(QStringLiteral("loglevel")).oneOf({"debug", "info", "warning", "error", "none"});
}

void _checkSniffing(const _Node &sniffing)
{
    sniffing.object();
    if (sniffing.member(QStringLiteral("enabled")).present())
        sniffing.member(QStringLiteral("enabled")).boolean();
    if (sniffing.member(QStringLiteral("routeOnly")).present())
        sniffing.member(QStringLiteral("routeOnly")).boolean();
    // The list may be missing or empty, but each name in it has to be a known one.
    const _Node destOverride = sniffing.member(QStringLiteral("destOverride"));
    if (destOverride.present()) {
        const qsizetype size = destOverride.arraySize(0);
        for (qsizetype i = 0; i < size; ++i)
            destOverride.element(i).oneOf({"http", "tls", "quic", "fakedns"});
    }
}

// Fills the tun members of the config while it checks. Name and gateway are required; the other
// settings may be left out.
void _checkTunInbound(const _Node &inbound, CheckedConfig &config)
{
    const _Node settings = inbound.member(QStringLiteral("settings"));
    settings.object();
    config.tunName = settings.member(QStringLiteral("name")).nonEmptyString();

    const _Node mtu = settings.member(QStringLiteral("mtu"));
    // 1500 stands in for a missing value only. One that is present but out of range is an error
    // and is not clamped.
    config.tunMtu = mtu.present() ? int(mtu.integer(576, 65535)) : 1500;

    const _Node gateway = settings.member(QStringLiteral("gateway"));
    // The whole list is checked before an entry is copied, so tunGateways receives valid subnets
    // only. The routes below are handled the same way.
    _checkAddressList(gateway, true, 1);
    const qsizetype gatewayCount = gateway.arraySize(1);
    for (qsizetype i = 0; i < gatewayCount; ++i)
        config.tunGateways << gateway.element(i).string();

    if (settings.member(QStringLiteral("dns")).present())
        _checkAddressList(settings.member(QStringLiteral("dns")), false, 0);
    const _Node routes = settings.member(QStringLiteral("autoSystemRoutingTable"));
    if (routes.present()) {
        // An empty list is allowed here, unlike for the gateway. Without the member, nothing is
        // added to tunRoutes.
        _checkAddressList(routes, true, 0);
        const qsizetype routeCount = routes.arraySize(0);
        for (qsizetype i = 0; i < routeCount; ++i)
            config.tunRoutes << routes.element(i).string();
    }
    if (settings.member(QStringLiteral("autoOutboundsInterface")).present())
        settings.member(QStringLiteral("autoOutboundsInterface")).nonEmptyString();

    if (inbound.member(QStringLiteral("sniffing")).present())
        _checkSniffing(inbound.member(QStringLiteral("sniffing")));
}

void _checkInbounds(const _Node &inbounds, CheckedConfig &config)
{
    // An empty array already fails here with the "at least 1" message, so the next check reports
    // two or more inbounds.
    const qsizetype size = inbounds.arraySize(1);
    if (size != 1)
        inbounds.fail(QStringLiteral("exactly one tun inbound is supported, found %1 inbounds").arg(size));
    const _Node inbound = inbounds.element(0);
    inbound.object();
    if (inbound.member(QStringLiteral("tag")).present())
        inbound.member(QStringLiteral("tag")).string();
    // The protocol is settled before the settings are read, because _checkTunInbound() expects the
    // members of a tun inbound.
    const _Node protocol = inbound.member(QStringLiteral("protocol"));
    if (protocol.string() != QLatin1String("tun"))
        protocol.fail(QStringLiteral("unsupported inbound protocol \"%1\", this core serves a tun inbound only").arg(protocol.string()));
    _checkTunInbound(inbound, config);
}

void _checkRealitySettings(const _Node &reality)
{
    reality.object();
    reality.member(QStringLiteral("serverName")).nonEmptyString();

    // An X25519 public key: 32 bytes in unpadded URL-safe Base64.
    const _Node publicKey = reality.member(QStringLiteral("publicKey"));
    const QString key = publicKey.string();
    // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters. The pattern fixes
    // length and alphabet.
    static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    // Without the abort flag, characters outside the alphabet would be skipped instead of making
    // the decoding fail.
    const auto decoded = QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                                             | QByteArray::AbortOnBase64DecodingErrors);
    if (!keyPattern.match(key).hasMatch() || !decoded || decoded.decoded.size() != 32)
        publicKey.fail(QStringLiteral("must be a 32-byte X25519 key in unpadded URL-safe Base64"));

    const _Node shortId = reality.member(QStringLiteral("shortId"));
    if (shortId.present()) {
        // Zero to eight pairs: "" and "ab12" pass, "abc" fails for its odd length.
        static const QRegularExpression shortIdPattern(QStringLiteral("^([0-9a-fA-F]{2}){0,8}$"));
        if (!shortIdPattern.match(shortId.string()).hasMatch())
            shortId.fail(QStringLiteral("must be up to 16 hexadecimal digits in pairs, got \"%1\"").arg(shortId.string()));
    }
    if (reality.member(QStringLiteral("fingerprint")).present())
        reality.member(QStringLiteral("fingerprint")).nonEmptyString();
    const _Node spiderX = reality.member(QStringLiteral("spiderX"));
    // An empty text is accepted like a missing member; the slash is asked for only when there is
    // something to start with it.
    if (spiderX.present() && !spiderX.string().isEmpty() && !spiderX.string().startsWith(QLatin1Char('/')))
        spiderX.fail(QStringLiteral("must start with \"/\""));
}

// Returns the transport name without aliases: "tcp" or "xhttp".
QString _checkStreamSettings(const _Node &stream)
{
    stream.object();
    const _Node networkNode = stream.member(QStringLiteral("network"));
    // "raw" is handled as "tcp" and "splithttp" as "xhttp", so later checks compare two names
    // only. A missing network means "tcp".
    const QString network = networkNode.present() ? networkNode.oneOf({"tcp", "raw", "xhttp", "splithttp"}) : QStringLiteral("tcp");
    const QString transport = (network == QLatin1String("xhttp") || network == QLatin1String("splithttp")) ? QStringLiteral("xhttp")
                                                                                                           : QStringLiteral("tcp");

    const _Node security = stream.member(QStringLiteral("security"));
    // A missing security is as wrong as another value, and the message then says "none". A value
    // that is not a string fails in string() before the comparison.
    if (!security.present() || security.string() != QLatin1String("reality"))
        security.fail(QStringLiteral("this core accepts vless with \"reality\" security only, got %1")
                          .arg(security.present() ? QStringLiteral("\"%1\"").arg(security.string()) : QStringLiteral("none")));
    _checkRealitySettings(stream.member(QStringLiteral("realitySettings")));

    // Only the settings of the chosen transport are looked at: a tcpSettings object next to an
    // xhttp network is not checked.
    if (transport == QLatin1String("xhttp")) {
        const _Node xhttp = stream.member(QStringLiteral("xhttpSettings"));
        if (xhttp.present()) {
            xhttp.object();
            const _Node path = xhttp.member(QStringLiteral("path"));
            if (path.present() && !path.string().startsWith(QLatin1Char('/')))
                path.fail(QStringLiteral("must start with \"/\""));
            if (xhttp.member(QStringLiteral("mode")).present())
                xhttp.member(QStringLiteral("mode")).oneOf({"auto", "packet-up", "stream-up", "stream-one"});
        }
    } else {
        const _Node tcp = stream.member(QStringLiteral("tcpSettings"));
        if (tcp.present()) {
            tcp.object();
            const _Node header = tcp.member(QStringLiteral("header"));
            if (header.present()) {
                header.object();
                // The header itself is optional, but once it is there its type is required.
                header.member(QStringLiteral("type")).oneOf({"none", "http"});
            }
        }
    }
    return transport;
}

QString _checkVlessOutbound(const _Node &outbound)
{
    const _Node stream = outbound.member(QStringLiteral("streamSettings"));
    // Comes first because the check of each user's flow below depends on the transport.
    const QString transport = _checkStreamSettings(stream);

    const _Node vnext = outbound.member(QStringLiteral("settings")).member(QStringLiteral("vnext"));
    // vnext was looked up before this check, which is fine as member() does not throw. Missing
    // settings are thus reported as such, and not as a missing vnext.
    outbound.member(QStringLiteral("settings")).object();
    const qsizetype serverCount = vnext.arraySize(1);
    QString firstServer;
    for (qsizetype s = 0; s < serverCount; ++s) {
        const _Node server = vnext.element(s);
        server.object();
        const QString address = server.member(QStringLiteral("address")).nonEmptyString();
        const qint64 port = server.member(QStringLiteral("port")).integer(1, 65535);
        // The description names the first server only, though each server is checked. arraySize(1)
        // guarantees that there is one.
        if (s == 0)
            firstServer = QStringLiteral("%1:%2").arg(address).arg(port);

        const _Node users = server.member(QStringLiteral("users"));
        const qsizetype userCount = users.arraySize(1);
        for (qsizetype u = 0; u < userCount; ++u) {
            const _Node user = users.element(u);
            user.object();
            user.member(QStringLiteral("id")).nonEmptyString();
            // Required, although "none" is the only value accepted.
            user.member(QStringLiteral("encryption")).oneOf({"none"});
            const _Node flow = user.member(QStringLiteral("flow"));
            if (!flow.present())
                continue;
            // An empty flow means the same as no flow and goes with both transports. A named one
            // such as "xtls-rprx-vision" is accepted over tcp and rejected over xhttp.
            const QString flowName = flow.oneOf({"", "xtls-rprx-vision", "xtls-rprx-vision-udp443"});
            if (!flowName.isEmpty() && transport == QLatin1String("xhttp"))
                flow.fail(QStringLiteral("flow \"%1\" cannot be used with the xhttp transport").arg(flowName));
        }
    }
    return QStringLiteral("vless to %1 over %2 with reality").arg(firstServer, transport);
}

// Appends one CheckedOutbound for each entry, in the order of the document. At the end either
// condition is enough: an outbound tagged "proxy" of whatever supported protocol, or a freedom
// outbound under whatever tag.
void _checkOutbounds(const _Node &outbounds, CheckedConfig &config)
{
    const qsizetype size = outbounds.arraySize(1);
    QSet<QString> tags;
    bool hasFreedom = false;
    for (qsizetype i = 0; i < size; ++i) {
        const _Node outbound = outbounds.element(i);
        outbound.object();
        CheckedOutbound checked;
        const _Node tag = outbound.member(QStringLiteral("tag"));
        if (tag.present()) {
            checked.tag = tag.string();
            // Empty tags may repeat, since routing rules cannot refer to them. Two outbounds with
            // the same real tag would make a rule ambiguous.
            if (!checked.tag.isEmpty() && tags.contains(checked.tag))
                tag.fail(QStringLiteral("duplicate outbound tag \"%1\"").arg(checked.tag));
            tags.insert(checked.tag);
        }
        const _Node protocol = outbound.member(QStringLiteral("protocol"));
        checked.protocol = protocol.string();
        if (checked.protocol == QLatin1String("vless")) {
            checked.description = _checkVlessOutbound(outbound);
        } else if (checked.protocol == QLatin1String("freedom") || checked.protocol == QLatin1String("blackhole")) {
            // Only the type of the settings is checked for these two protocols, not their content.
            if (outbound.member(QStringLiteral("settings")).present())
                outbound.member(QStringLiteral("settings")).object();
            hasFreedom = hasFreedom || checked.protocol == QLatin1String("freedom");
            checked.description = checked.protocol == QLatin1String("freedom") ? QStringLiteral("direct (freedom)")
                                                                               : QStringLiteral("blackhole");
        } else {
            protocol.fail(QStringLiteral("unsupported outbound protocol \"%1\"").arg(checked.protocol));
        }
        config.outbounds << checked;
    }
    // Traffic is counted under "proxy"; direct mode sends everything out a freedom outbound instead.
    if (!tags.contains(QStringLiteral("proxy")) && !hasFreedom)
        outbounds.fail(QStringLiteral("needs an outbound tagged \"proxy\" or, in direct mode, a freedom outbound"));
}

// Needs config.outbounds to be complete, as each outboundTag is looked up there. The section may
// lack rules altogether.
void _checkRouting(const _Node &routing, const CheckedConfig &config)
{
    routing.object();
    if (routing.member(QStringLiteral("domainStrategy")).present())
        routing.member(QStringLiteral("domainStrategy")).oneOf({"AsIs", "IPIfNonMatch", "IPOnDemand"});
    const _Node rules = routing.member(QStringLiteral("rules"));
    if (!rules.present())
        return;
    const qsizetype size = rules.arraySize(0);
    for (qsizetype i = 0; i < size; ++i) {
        const _Node rule = rules.element(i);
        rule.object();
        // A rule with a balancer is not held to the outbound list, and its outboundTag, if it has
        // one, is not looked at.
        if (rule.member(QStringLiteral("balancerTag")).present())
            continue;
        const _Node outboundTag = rule.member(QStringLiteral("outboundTag"));
        // Must not be empty, or the search below would match an outbound without a tag.
        const QString tag = outboundTag.nonEmptyString();
        const bool known = std::any_of(config.outbounds.cbegin(), config.outbounds.cend(),
                                       [&](const CheckedOutbound &outbound) { return outbound.tag == tag; });
        if (!known)
            outboundTag.fail(QStringLiteral("no outbound is tagged \"%1\"").arg(tag));
    }
}

void _checkMetrics(const _Node &metrics, CheckedConfig &config)
{
    metrics.object();
    if (metrics.member(QStringLiteral("tag")).present())
        metrics.member(QStringLiteral("tag")).string();
    const _Node listen = metrics.member(QStringLiteral("listen"));
    const QString text = listen.nonEmptyString();

    // The last colon separates the port, so that "[::1]:10085" splits into "[::1]" and "10085".
    // Text such as ":10085" has its colon at 0 and is left without host and port, which fails
    // below.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon > 0 ? text.left(colon) : QString();
    bool portOk = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&portOk) : 0;
    // IPv6 hosts need brackets. "::1:10085" would split into "::1" and "10085", but could just as
    // well be one address, so a host with colons and no brackets is refused.
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    QHostAddress address;
    // toUInt() rejects an empty or non-numeric port, while 0 and 65536 are caught by the range.
    // setAddress() does not resolve names, so "localhost" fails too.
    if (!portOk || port < 1 || port > 65535 || (host.contains(QLatin1Char(':')) && !bracketed) || !address.setAddress(host))
        listen.fail(QStringLiteral("\"%1\" is not an IP address and port such as 127.0.0.1:10085").arg(text));
    // The endpoint answers without any authentication, so it is never offered beyond this machine.
    if (!address.isLoopback())
        listen.fail(QStringLiteral("refusing \"%1\": the metrics endpoint is served on a loopback address only").arg(text));
    // Stored only after both checks have passed. The port is within 1 to 65535 by now, so the cast
    // to quint16 loses nothing.
    config.metricsAddress = address;
    config.metricsPort = quint16(port);
}

void _checkPolicy(const _Node &policy, CheckedConfig &config)
{
    policy.object();
    if (policy.member(QStringLiteral("levels")).present())
        policy.member(QStringLiteral("levels")).object();
    const _Node system = policy.member(QStringLiteral("system"));
    // Without a system section the two statistics members keep the values they had.
    if (!system.present())
        return;
    system.object();
    // The types of the four flags are checked, though only the two outbound ones are kept.
    for (const char *flag : {"statsInboundUplink", "statsInboundDownlink", "statsOutboundUplink", "statsOutboundDownlink"}) {
        if (system.member(QLatin1String(flag)).present())
            system.member(QLatin1String(flag)).boolean();
    }
    const auto flagValue = [&](const char *flag) {
        const _Node node = system.member(QLatin1String(flag));
        // boolean() throws for an absent member, so presence is asked first; a missing flag then
        // counts as false.
        return node.present() && node.boolean();
    };
    config.statsOutboundUplink = flagValue("statsOutboundUplink");
    config.statsOutboundDownlink = flagValue("statsOutboundDownlink");
}

} // namespace

// Reports the first problem only. The sections write into result.config as they go, so after a
// failure it may be partly filled: callers have to look at `error` before using it.
ConfigCheck checkConfigText(const QByteArray &json)
{
    ConfigCheck result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("not valid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return result;
    }
    // An array at the top is valid JSON and gets past the parser, but has no named sections to
    // check.
    if (!document.isObject()) {
        result.error = QStringLiteral("the document must be a JSON object");
        return result;
    }

    const _Node root(document.object(), QString());
    try {
        _checkLog(root.member(QStringLiteral("log")));
        _checkInbounds(root.member(QStringLiteral("inbounds")), result.config);
        _checkOutbounds(root.member(QStringLiteral("outbounds")), result.config);
        // Routing, stats and policy are optional. The other sections are called without asking,
        // and fail with "missing" when they are absent.
        if (root.member(QStringLiteral("routing")).present())
            _checkRouting(root.member(QStringLiteral("routing")), result.config);
        _checkMetrics(root.member(QStringLiteral("metrics")), result.config);
        if (root.member(QStringLiteral("stats")).present())
            root.member(QStringLiteral("stats")).object();
        if (root.member(QStringLiteral("policy")).present())
            _checkPolicy(root.member(QStringLiteral("policy")), result.config);
    } catch (const _ConfigError &error) {
        result.error = error.message;
    }
    return result;
}

// A file that cannot be opened is reported through the same `error` member as a bad configuration.
// An empty file does open, and is then rejected as invalid JSON.
ConfigCheck checkConfigFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ConfigCheck result;
        result.error = QStringLiteral("cannot read the file: %1").arg(file.errorString());
        return result;
    }
    return checkConfigText(file.readAll());
}

} // namespace coresim
