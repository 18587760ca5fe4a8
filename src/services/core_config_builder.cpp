/*
 * Builds the proxy core's JSON configuration in two steps. resolve checks a node and gathers its
 * values, with fallbacks and defaults, into CoreOutboundFields, or in direct mode just sets a
 * flag. render turns those fields into one outbound and wraps it with the TUN inbound, the log
 * level and the metrics settings. Unusable nodes are refused with CoreConfigException during
 * resolve, so render relies on fields that are already complete.
 */
#include "services/core_config_builder.h"

#include "models/server_node.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

std::string _utf8(const QString &text)
{
    return text.toStdString();
}

std::optional<QString> _stringFromMap(const Json &map, std::initializer_list<std::string_view> keys)
{
    return ServerNode::stringFromMap(map, keys);
}

// Tries the candidates in order and returns the first usable one trimmed. Blank text counts as
// missing, so "  " followed by " a " yields "a".
std::optional<QString> _firstNonBlank(std::initializer_list<std::optional<QString>> candidates)
{
    for (const std::optional<QString> &candidate : candidates) {
        if (!candidate)
            continue;
        const QString trimmed = candidate->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

// The core knows the transport by one name each; the panel uses older aliases too.
std::optional<QString> _networkName(const QString &network)
{
    // Letter case is ignored: "SplitHTTP" becomes "xhttp" and "RAW" becomes "tcp". Other names
    // give no value, which _resolveVlessFields turns into an exception.
    const QString lower = network.toLower();
    if (lower == u"splithttp" || lower == u"xhttp")
        return QStringLiteral("xhttp");
    if (lower == u"raw" || lower == u"tcp")
        return QStringLiteral("tcp");
    return std::nullopt;
}

Json _buildTunInbound()
{
    return Json{
        {"tag", "tun-in"},
        {"protocol", "tun"},
        {"settings",
         {
             {"name", CoreConfigBuilder::kTunnelDevice.toStdString()},
             {"mtu", 1500},
             {"gateway", Json::array({"10.88.0.1/24"})},
             {"dns", Json::array({CoreConfigBuilder::kTunnelDnsServers[0].toStdString(), CoreConfigBuilder::kTunnelDnsServers[1].toStdString()})},
             {"autoSystemRoutingTable", Json::array({"0.0.0.0/1", "128.0.0.0/1"})},
             {"autoOutboundsInterface", "auto"},
         }},
        {"sniffing",
         {
             {"enabled", true},
             {"destOverride", Json::array({"http", "tls", "quic"})},
             {"routeOnly", true},
         }},
    };
}

// Looks each value up from the most to the least preferred source. The first essential that is
// missing or unsupported throws, so a returned object has its user, address, port, network and key
// set.
CoreOutboundFields _resolveVlessFields(const ServerNode &node, const std::optional<QString> &userUuid)
{
    if (node.type.toLower() != u"vless")
        throw CoreConfigException(
            QStringLiteral("VeyraVPN core only supports VLESS nodes in this client package: ") + node.type);

    CoreOutboundFields fields;
    // The caller's UUID takes precedence over one stored with the node.
    const std::optional<QString> userId =
        _firstNonBlank({userUuid, node.stringValue({"uuid", "user_uuid", "userId", "user_id"})});
    if (!userId)
        throw CoreConfigException(QStringLiteral("Missing user UUID for VLESS core config"));
    fields.userId = *userId;

    const std::optional<QString> address = _firstNonBlank({node.host, node.stringValue({"host", "address", "server"})});
    if (!address)
        throw CoreConfigException(QStringLiteral("Missing node host for VLESS core config"));
    fields.address = *address;

    // A port of 0 means unset and falls back to the node's raw values: 0 with a "server_port" of
    // 443 gives 443. A result below 1 is refused.
    const std::optional<qint64> port = node.port != 0 ? std::optional<qint64>(node.port)
                                                        : node.intValue({"server_port", "port"});
    if (!port || *port < 1)
        throw CoreConfigException(QStringLiteral("Missing node port for VLESS core config"));
    fields.port = *port;

    // A node that names no transport is treated as xhttp. The requested text is kept as written
    // for the error message.
    const QString requestedNetwork = node.stringValue({"network"}).value_or(QStringLiteral("xhttp"));
    const std::optional<QString> network = _networkName(requestedNetwork);
    if (!network)
        throw CoreConfigException(QStringLiteral("Unsupported VLESS transport for VeyraVPN core: ") + requestedNetwork);
    fields.network = *network;

    // Missing settings become empty objects, so the lookups below simply find nothing and use
    // their defaults.
    const Json security = node.mapValue({"tlsSettings", "tls_settings"}).value_or(Json::object());
    const Json networkSettings = node.mapValue({"networkSettings", "network_settings"}).value_or(Json::object());

    // REALITY is the only security this client speaks; plain TLS is refused.
    const QString securityName = _stringFromMap(security, {"security"}).value_or(QStringLiteral("reality"));
    if (securityName.toLower() != u"reality")
        throw CoreConfigException(QStringLiteral("Unsupported VLESS security for VeyraVPN core: ") + securityName);

    // The key has no default, because REALITY cannot authenticate the server without it.
    const std::optional<QString> publicKey = _stringFromMap(security, {"publicKey", "public_key", "password"});
    if (!publicKey)
        throw CoreConfigException(QStringLiteral("Missing Reality publicKey for VLESS core config"));
    fields.publicKey = *publicKey;

    fields.shortId = _stringFromMap(security, {"shortId", "short_id"}).value_or(QString());
    // The result can be dereferenced without a check: address is known to be non-blank and comes
    // last, so a node without a server name uses its own address.
    fields.serverName = *_firstNonBlank({
        node.stringValue({"server_name", "serverName", "sni"}),
        _stringFromMap(security, {"serverName", "server_name", "sni"}),
        address,
    });
    fields.fingerprint = _stringFromMap(security, {"fingerprint", "fp"}).value_or(QStringLiteral("chrome"));
    fields.spiderX = _stringFromMap(security, {"spiderX", "spider_x"}).value_or(QStringLiteral("/"));

    std::optional<QString> flow = _stringFromMap(security, {"flow"});
    if (!flow)
        flow = node.stringValue({"flow"});
    // A flow found for xhttp is refused rather than dropped, while a tcp node without one gets the
    // default below.
    if (fields.network == u"xhttp" && flow)
        throw CoreConfigException(QStringLiteral("VLESS XHTTP REALITY must not set flow"));
    if (fields.network == u"tcp") {
        fields.flow = flow.value_or(QStringLiteral("xtls-rprx-vision"));
    } else {
        fields.xhttpPath = _stringFromMap(networkSettings, {"path"}).value_or(QStringLiteral("/x"));
        fields.xhttpMode = _stringFromMap(networkSettings, {"mode"}).value_or(QStringLiteral("auto"));
    }
    return fields;
}

// Expects fields that have been checked already. The network decides whether a flow is written and
// which transport block goes with the REALITY settings.
Json _buildVlessOutbound(const CoreOutboundFields &fields)
{
    Json user = {{"id", _utf8(fields.userId)}, {"encryption", "none"}};
    // resolve already sets a flow for tcp, so the fallback matters just for fields filled some
    // other way.
    if (fields.network == u"tcp")
        user["flow"] = _utf8(fields.flow.value_or(QStringLiteral("xtls-rprx-vision")));

    Json streamSettings = {
        {"network", _utf8(fields.network)},
        {"security", "reality"},
        {"realitySettings",
         {
             {"serverName", _utf8(fields.serverName)},
             {"publicKey", _utf8(fields.publicKey)},
             {"shortId", _utf8(fields.shortId)},
             {"fingerprint", _utf8(fields.fingerprint)},
             {"spiderX", _utf8(fields.spiderX)},
         }},
    };
    if (fields.network == u"xhttp") {
        streamSettings["xhttpSettings"] = {
            {"path", _utf8(fields.xhttpPath)},
            {"mode", _utf8(fields.xhttpMode)},
        };
    } else {
        // The doubled inner braces make "header" an object; a single pair would become the array
        // ["type", "none"].
        streamSettings["tcpSettings"] = {{"header", {{"type", "none"}}}};
    }

    // parseTrafficCounters looks for the tag "proxy" in the metrics, so renaming it here would
    // leave the traffic counters absent.
    return Json{
        {"tag", "proxy"},
        {"protocol", "vless"},
        {"settings",
         {{"vnext", Json::array({{{"address", _utf8(fields.address)}, {"port", fields.port}, {"users", Json::array({user})}}})}}},
        {"streamSettings", streamSettings},
    };
}

// Traffic still enters through the TUN inbound but leaves without a proxy. The tag is "direct",
// not the "proxy" that parseTrafficCounters reads.
Json _buildDirectOutbound()
{
    return Json{{"tag", "direct"}, {"protocol", "freedom"}, {"settings", Json::object()}};
}

void _injectMetrics(Json &document, const QString &metricsListen)
{
    document["metrics"] = {{"listen", _utf8(metricsListen)}};
    // Setting a listen address does not start any counting; these two switches make the core count
    // outbound traffic in each direction.
    document["policy"] = {{"system", {{"statsOutboundUplink", true}, {"statsOutboundDownlink", true}}}};
}

Json _documentWith(Json outbound, const QString &metricsListen)
{
    // The ordered JSON type keeps members as inserted, so the same fields and metrics address give
    // the same text.
    Json document = {
        {"log", {{"loglevel", "warning"}}},
        {"inbounds", Json::array({_buildTunInbound()})},
        {"outbounds", Json::array({std::move(outbound)})},
    };
    _injectMetrics(document, metricsListen);
    return document;
}

Json _buildDirectConfig(const QString &metricsListen)
{
    return _documentWith(_buildDirectOutbound(), metricsListen);
}

} // namespace

// m_utf8 is made from m_message, not from the parameter that was just moved from, which relies on
// m_message being declared first. Storing the bytes keeps the pointer from what() valid while the
// exception lives.
CoreConfigException::CoreConfigException(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

CoreConfigBuilder::CoreConfigBuilder(QString metricsListen) : m_metricsListen(std::move(metricsListen)) {}

bool CoreConfigBuilder::isDirectMode(const QString &mode)
{
    return mode.contains(u"直连") || mode.toLower().contains(u"direct");
}

CoreOutboundFields CoreConfigBuilder::resolve(const ServerNode &node, const QString &mode,
                                              const std::optional<QString> &userUuid)
{
    // Returning before the node is examined is what lets direct mode work with an unusable node;
    // the other fields keep their defaults.
    if (isDirectMode(mode)) {
        CoreOutboundFields fields;
        fields.direct = true;
        return fields;
    }
    return _resolveVlessFields(node, userUuid);
}

QString CoreConfigBuilder::render(const CoreOutboundFields &fields) const
{
    const Json document = fields.direct ? _buildDirectConfig(m_metricsListen)
                                        : _documentWith(_buildVlessOutbound(fields), m_metricsListen);
    // Texts come from QString or parsed JSON and are valid UTF-8; replacing
    // keeps a stray byte from turning into an unexpected exception.
    return QString::fromStdString(document.dump(2, ' ', false, Json::error_handler_t::replace));
}

QString CoreConfigBuilder::build(const ServerNode &node, const QString &mode,
                                 const std::optional<QString> &userUuid) const
{
    return render(resolve(node, mode, userUuid));
}
