/*
 * Supplies the fixed plans, payment methods and nodes of the simulated panel and writes them as
 * JSON. The constructor fills the three lists; node records are layered from small JSON objects,
 * where a later layer replaces equal keys of an earlier one. Hosts and ports are missing from
 * these records until nodesJson() pairs each node with an endpoint by list position. The period
 * keys tie plan prices, plan JSON, labels and durations together, so a new period has to be
 * entered in periods() and in both lookup tables.
 */
#include "catalogue.h"
#include "sim_clock.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace {

using SimClock::kDay;

// Stable, realistic-looking REALITY key material per node.
QString publicKeyFor(qint64 nodeId)
{
    // Hashing the id with a fixed prefix gives a node the same value in every run without storing
    // anything.
    const QByteArray digest = QCryptographicHash::hash(
        "veyra-node-" + QByteArray::number(nodeId), QCryptographicHash::Sha256);
    // The 32 digest bytes become 43 URL-safe characters once the "=" padding is left off. This is
    // a plain digest with the look of a key, not half of a generated key pair.
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString shortIdFor(qint64 nodeId)
{
    // The prefix differs from the one in publicKeyFor(), so the two values of a node come from
    // unrelated digests.
    const QByteArray digest = QCryptographicHash::hash(
        "veyra-short-" + QByteArray::number(nodeId), QCryptographicHash::Sha256);
    // Eight hex digits stand for the first four bytes of the digest.
    return QString::fromLatin1(digest.toHex().left(8));
}

// Selects how a node record spells its member names: tlsSettings and serverName, or tls_settings
// and server_name. The node list mixes both, so a reader of it has to cope with either.
enum class KeyStyle { Camel, Snake };

// A VLESS + REALITY record. "xhttp"/"splithttp" nodes carry path and mode,
// "tcp"/"raw" nodes the vision flow.
QJsonObject vless(qint64 id, const QString &network, KeyStyle keys = KeyStyle::Camel)
{
    // Any network name other than these two counts as not being a stream, and so gets a path and a
    // mode instead of a flow.
    const bool stream = network == QLatin1String("tcp") || network == QLatin1String("raw");
    QJsonObject security;
    if (keys == KeyStyle::Camel) {
        security = {{QStringLiteral("security"), QStringLiteral("reality")},
                    {QStringLiteral("serverName"), QStringLiteral("cdn.veyra.example")},
                    {QStringLiteral("publicKey"), publicKeyFor(id)},
                    {QStringLiteral("shortId"), shortIdFor(id)},
                    {QStringLiteral("fingerprint"), QStringLiteral("chrome")}};
    } else {
        // Not just a respelling of the Camel branch: "fingerprint" is shortened to "fp", and the
        // server name and fingerprint values differ too.
        security = {{QStringLiteral("security"), QStringLiteral("reality")},
                    {QStringLiteral("server_name"), QStringLiteral("static.veyra.example")},
                    {QStringLiteral("public_key"), publicKeyFor(id)},
                    {QStringLiteral("short_id"), shortIdFor(id)},
                    {QStringLiteral("fp"), QStringLiteral("firefox")}};
    }
    // Must happen before the record is built below, because the record takes its own copy of
    // `security`; a later insert would not reach it.
    if (stream)
        security.insert(QStringLiteral("flow"), QStringLiteral("xtls-rprx-vision"));

    QJsonObject record{{QStringLiteral("type"), QStringLiteral("vless")},
                       {QStringLiteral("network"), network},
                       {keys == KeyStyle::Camel ? QStringLiteral("tlsSettings")
                                                : QStringLiteral("tls_settings"),
                        security}};
    // The path carries the node id, so node 3 gets "/veyra-3".
    if (!stream) {
        record.insert(keys == KeyStyle::Camel ? QStringLiteral("networkSettings")
                                              : QStringLiteral("network_settings"),
                      QJsonObject{{QStringLiteral("path"), QStringLiteral("/veyra-%1").arg(id)},
                                  {QStringLiteral("mode"), QStringLiteral("auto")}});
    }
    return record;
}

// `base` is taken by value, so the caller's object is untouched. The merge is shallow: a nested
// object under an equal key is replaced whole, not combined.
QJsonObject merged(QJsonObject base, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// Builds one node from common members, then the protocol, then the metrics, so either of the later
// two can override a default. `reachable` ends up both in the JSON as is_online and beside it in
// the seed, which keeps the two in agreement.
NodeSeed seed(qint64 id, const QString &name, QJsonObject protocol, const QJsonObject &metrics,
              bool reachable = true, NodeSeed::PortStyle portStyle = NodeSeed::PortStyle::Numbers)
{
    // Read once, when the seed is built. last_check_at therefore does not move on while the
    // program runs, and the node looks older with time.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QJsonObject record{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("rate"), QStringLiteral("1.0")},
        {QStringLiteral("tags"), QJsonArray{}},
        {QStringLiteral("is_online"), reachable ? 1 : 0},
        {QStringLiteral("cache_key"), QStringLiteral("vless-%1").arg(id)},
        {QStringLiteral("last_check_at"), now - 60},
    };
    record = merged(merged(record, protocol), metrics);
    return {record, reachable, portStyle};
}

// `updatedAgo` is the age of the figures in seconds; node 4 passes 3600 to appear an hour out of
// date.
QJsonObject loadPercent(qint64 percent, qint64 updatedAgo = 45)
{
    return {{QStringLiteral("load_percent"), percent},
            {QStringLiteral("metrics_updated_at"), QDateTime::currentSecsSinceEpoch() - updatedAgo}};
}

// Takes a JSON value rather than a number so that a score can also be sent as text, as node 8 does
// with "35.2".
QJsonObject loadScore(const QJsonValue &score)
{
    return {{QStringLiteral("load_score"), score},
            {QStringLiteral("metrics_updated_at"), QDateTime::currentSecsSinceEpoch() - 90}};
}

// The state is passed on exactly as given, letter case included. When this is merged with
// loadPercent(), both bring metrics_updated_at and the right-hand one wins: merged(health(…),
// loadPercent(23)) reports an age of 45 seconds, not 30.
QJsonObject health(const QString &state)
{
    return {{QStringLiteral("health"), state},
            {QStringLiteral("metrics_updated_at"), QDateTime::currentSecsSinceEpoch() - 30}};
}

} // namespace

Catalogue::Catalogue()
{
    // Keys have to be spelled as in periods(). planJson() looks up only those names, so a price
    // under any other key would silently be absent from the plan's JSON.
    const auto prices = [](std::initializer_list<std::pair<const char *, qint64>> entries) {
        QMap<QString, qint64> map;
        for (const auto &[key, cents] : entries)
            map.insert(QLatin1String(key), cents);
        return map;
    };
    // Each entry gives id, name, traffic in GB, description and prices in cents, so 990 means
    // 9.90. The descriptions deliberately differ in form, with HTML, Markdown-like lists and plain
    // text, so that a client meets all of them.
    m_plans = {
        {1, QStringLiteral("体验月卡"), 50,
         QStringLiteral("<p>全球节点</p><p>不限设备数</p><p>7×24 小时客服</p>"),
         prices({{"week_price", 300}, {"month_price", 990}, {"quarter_price", 2700}})},
        {2, QStringLiteral("标准版"), 100,
         QStringLiteral("- 高速节点\n- 4K秒开\n- 全平台支持\n- 高速节点"),
         prices({{"month_price", 1990}, {"quarter_price", 5490}, {"half_year_price", 10490},
                 {"year_price", 19900}, {"reset_price", 1000}})},
        {3, QStringLiteral("专业版 Pro"), 300,
         QStringLiteral("## 专业之选\n* 专属 IPLC 线路\n* 游戏加速，低延迟\n* 优先客服\n"
                        "> 适合对稳定性要求很高的工作与娱乐场景，支持多设备同时在线"),
         prices({{"month_price", 3990}, {"year_price", 39900}, {"two_year_price", 69900},
                 {"three_year_price", 95900}})},
        {4, QStringLiteral("不限时流量包"), 200,
         QStringLiteral("一次性购买 🎁；流量用完为止；不限时间"),
         prices({{"onetime_price", 4990}})},
        {5, QStringLiteral("日付尝鲜"), 5,
         QStringLiteral("<div>短期出行首选，按天计费</div>"),
         prices({{"day_price", 150}, {"week_price", 800}})},
        // Listed but not for sale: a price of 0 offers nothing.
        {6, QStringLiteral("免费体验"), 10,
         QStringLiteral("<p>基础节点</p>\n<p>每月重置</p>"),
         prices({{"month_price", 0}})},
    };

    m_payments = {
        {1, QStringLiteral("支付宝"), QStringLiteral("AlipayF2F")},
        {2, QStringLiteral("USDT (TRC20)"), QStringLiteral("CoinPayments")},
        {3, QStringLiteral("微信支付"), QStringLiteral("WechatPay")},
    };

    using Port = NodeSeed::PortStyle;
    // `alive` is separate from reachability: node 10 is reachable and still reports core_alive as
    // false.
    const auto online = [](qint64 users, qint64 connections, const QJsonValue &alive) {
        return QJsonObject{{QStringLiteral("active_users"), users},
                           {QStringLiteral("active_connections"), connections},
                           {QStringLiteral("core_alive"), alive}};
    };
    const QString tcp = QStringLiteral("tcp");
    const QString xhttp = QStringLiteral("xhttp");
    // Position matters twice: nodesJson() gives the n-th node the n-th endpoint, and the statement
    // after the list changes node 17 through index 16. Inserting or moving an entry shifts both,
    // so new nodes belong at the end. The entries cover uneven input: node 9 reports a load of 130
    // percent, node 23 is online without any metrics, node 11 has only an old timestamp, and node
    // 26 is a trojan record with few TLS members.
    m_nodes = {
        seed(1, QStringLiteral("香港 01 | IPLC"), vless(1, xhttp),
             merged(merged(health(QStringLiteral("healthy")), loadPercent(23)), online(128, 412, true))),
        seed(2, QStringLiteral("Hong Kong 02"), vless(2, tcp), loadScore(61.5)),
        seed(3, QStringLiteral("日本 东京 01"), vless(3, xhttp), loadPercent(48)),
        seed(4, QStringLiteral("Japan Osaka 02"), vless(4, xhttp, KeyStyle::Snake),
             merged(loadPercent(50, 3600), {{QStringLiteral("health"), QStringLiteral("STALE")}})),
        seed(5, QStringLiteral("台湾 台北"), vless(5, tcp), health(QStringLiteral("Healthy"))),
        seed(6, QStringLiteral("Singapore 01"), vless(6, xhttp),
             merged(loadPercent(88), online(311, 1502, true))),
        seed(7, QStringLiteral("韩国 首尔"), vless(7, xhttp), {}, false),
        seed(8, QStringLiteral("美国 洛杉矶 01"), vless(8, tcp), loadScore(QStringLiteral("35.2")),
             true, Port::ServerPortText),
        seed(9, QStringLiteral("United States San Jose"), vless(9, xhttp), loadPercent(130)),
        seed(10, QStringLiteral("Canada Toronto"), vless(10, xhttp),
             merged(loadPercent(10), online(3, 7, false))),
        seed(11, QStringLiteral("巴西 圣保罗"), vless(11, tcp),
             {{QStringLiteral("metrics_updated_at"), QDateTime::currentSecsSinceEpoch() - 7200}},
             false),
        seed(12, QStringLiteral("德国 法兰克福"), vless(12, xhttp),
             merged(health(QStringLiteral("unhealthy")), loadPercent(92))),
        seed(13, QStringLiteral("London UK"), vless(13, QStringLiteral("splithttp")), loadPercent(41)),
        seed(14, QStringLiteral("United Kingdom 伦敦 02"), vless(14, tcp, KeyStyle::Snake),
             loadPercent(57)),
        seed(15, QStringLiteral("法国 巴黎"), vless(15, xhttp), loadScore(12)),
        seed(16, QStringLiteral("Netherlands Amsterdam"), vless(16, xhttp), loadPercent(33), false),
        seed(17, QStringLiteral("Russia Moscow"), vless(17, xhttp), loadPercent(66)),
        seed(18, QStringLiteral("俄罗斯 莫斯科 02"), vless(18, QStringLiteral("raw")),
             merged(health(QStringLiteral("healthy")), loadPercent(5))),
        seed(19, QStringLiteral("土耳其 伊斯坦布尔"), vless(19, xhttp), loadPercent(74)),
        seed(20, QStringLiteral("Australia Sydney"), vless(20, xhttp), loadScore(76.5)),
        seed(21, QStringLiteral("澳大利亚 悉尼 02"), vless(21, tcp), loadPercent(19)),
        seed(22, QStringLiteral("迪拜 阿联酋"), vless(22, xhttp), loadPercent(27)),
        seed(23, QStringLiteral("印度 孟买"), vless(23, xhttp), {}),
        seed(24, QStringLiteral("越南 胡志明"), vless(24, tcp), loadPercent(38)),
        seed(25, QStringLiteral("中国 深圳 中转"), vless(25, tcp), loadPercent(45)),
        seed(26, QStringLiteral("备用线路 B"),
             {{QStringLiteral("type"), QStringLiteral("trojan")},
              {QStringLiteral("network"), tcp},
              {QStringLiteral("tlsSettings"),
               QJsonObject{{QStringLiteral("serverName"), QStringLiteral("backup.veyra.example")}}}},
             loadPercent(15)),
        seed(27, QStringLiteral("实验节点"), vless(27, xhttp), health(QStringLiteral("healthy")), true,
             Port::PortTextOnly),
    };
    // Some panels send ids as text.
    m_nodes[16].record.insert(QStringLiteral("id"), QStringLiteral("17"));
}

// Returns a pointer into the catalogue's own list, or nullptr for an unknown id, so callers have
// to check it and must not delete it.
const PlanOffer *Catalogue::plan(qint64 id) const
{
    for (const PlanOffer &plan : m_plans) {
        if (plan.id == id)
            return &plan;
    }
    return nullptr;
}

QJsonObject Catalogue::planJson(const PlanOffer &plan) const
{
    // Computed anew on each call, so a plan always appears to be created 90 days ago and updated
    // 60 days ago, however long the program runs.
    const qint64 created = QDateTime::currentSecsSinceEpoch() - 90 * kDay;
    // transfer_enable is in GB here, whereas an account counts its transferEnable in bytes; a
    // conversion is needed between the two.
    QJsonObject record{
        {QStringLiteral("id"), plan.id},
        {QStringLiteral("group_id"), 1},
        {QStringLiteral("transfer_enable"), plan.transferGb},
        {QStringLiteral("device_limit"), QJsonValue::Null},
        {QStringLiteral("name"), plan.name},
        {QStringLiteral("speed_limit"), QJsonValue::Null},
        {QStringLiteral("show"), 1},
        {QStringLiteral("sort"), plan.id},
        {QStringLiteral("renew"), 1},
        {QStringLiteral("content"), plan.content},
        {QStringLiteral("reset_traffic_method"), QJsonValue::Null},
        {QStringLiteral("capacity_limit"), QJsonValue::Null},
        {QStringLiteral("created_at"), created},
        {QStringLiteral("updated_at"), created + 30 * kDay},
    };
    // Writes every known period, with null for those the plan does not offer. A price of 0 stays a
    // number: plan 6 has month_price 0 and null for the other nine.
    for (const QString &period : periods()) {
        record.insert(period, plan.pricesCents.contains(period)
                                  ? QJsonValue(plan.pricesCents.value(period))
                                  : QJsonValue(QJsonValue::Null));
    }
    return record;
}

QJsonArray Catalogue::plansJson() const
{
    QJsonArray list;
    for (const PlanOffer &plan : m_plans)
        list.append(planJson(plan));
    return list;
}

// Same contract as plan(): a pointer into the list, or nullptr when no method has this id.
const PaymentOffer *Catalogue::paymentMethod(qint64 id) const
{
    for (const PaymentOffer &method : m_payments) {
        if (method.id == id)
            return &method;
    }
    return nullptr;
}

QJsonArray Catalogue::paymentMethodsJson() const
{
    QJsonArray list;
    for (const PaymentOffer &method : m_payments) {
        list.append(QJsonObject{{QStringLiteral("id"), method.id},
                                {QStringLiteral("name"), method.name},
                                {QStringLiteral("payment"), method.payment},
                                {QStringLiteral("icon"), QJsonValue::Null},
                                {QStringLiteral("handling_fee_fixed"), QJsonValue::Null},
                                {QStringLiteral("handling_fee_percent"), QJsonValue::Null}});
    }
    return list;
}

QJsonArray Catalogue::nodesJson(const QList<NodeEndpoint> &endpoints) const
{
    QJsonArray list;
    // Stops at the shorter list. With 27 nodes and 20 endpoints, nodes 21 to 27 are left out;
    // surplus endpoints are ignored.
    for (qsizetype i = 0; i < m_nodes.size() && i < endpoints.size(); ++i) {
        const NodeSeed &node = m_nodes.at(i);
        // Works on a copy, so the stored seed stays without host and ports and the next call can
        // use other endpoints.
        QJsonObject record = node.record;
        const NodeEndpoint &endpoint = endpoints.at(i);
        record.insert(QStringLiteral("host"), endpoint.host);
        switch (node.portStyle) {
        case NodeSeed::PortStyle::Numbers:
            record.insert(QStringLiteral("port"), endpoint.port);
            record.insert(QStringLiteral("server_port"), endpoint.port);
            break;
        // Only server_port turns into text: port 8443 gives "port": 8443 and "server_port":
        // "8443".
        case NodeSeed::PortStyle::ServerPortText:
            record.insert(QStringLiteral("port"), endpoint.port);
            record.insert(QStringLiteral("server_port"), QString::number(endpoint.port));
            break;
        // The usable port is found only in "port", as text; server_port is a 0 that a client has
        // to skip rather than connect to.
        case NodeSeed::PortStyle::PortTextOnly:
            record.insert(QStringLiteral("port"), QString::number(endpoint.port));
            record.insert(QStringLiteral("server_port"), 0);
            break;
        }
        list.append(record);
    }
    return list;
}

// The paths begin with "/" and are appended as they are, so `baseUrl` must come without a trailing
// slash.
QJsonObject Catalogue::appConfig(const QString &baseUrl) const
{
    return {
        {QStringLiteral("windows_version"), QStringLiteral("1.2.0")},
        {QStringLiteral("windows_download_url"),
         baseUrl + QStringLiteral("/download/VeyraVPN-Setup-1.2.0.exe")},
        {QStringLiteral("macos_version"), QStringLiteral("1.1.4")},
        {QStringLiteral("macos_download_url"), baseUrl + QStringLiteral("/download/VeyraVPN-1.1.4.dmg")},
        {QStringLiteral("android_version"), QStringLiteral("1.1.6")},
        {QStringLiteral("android_download_url"), baseUrl + QStringLiteral("/download/VeyraVPN-1.1.6.apk")},
        {QStringLiteral("ad_link_url"), baseUrl + QStringLiteral("/promo")},
    };
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const QStringList &Catalogue::periods()
{
    static const QStringList keys{
        QStringLiteral("day_price"),       QStringLiteral("week_price"),
        QStringLiteral("month_price"),     QStringLiteral("quarter_price"),
        QStringLiteral("half_year_price"), QStringLiteral("year_price"),
        QStringLiteral("two_year_price"),  QStringLiteral("three_year_price"),
        QStringLiteral("onetime_price"),   QStringLiteral("reset_price"),
    };
    return keys;
}

// A key without a label is returned unchanged, so the result is empty only when the key itself is.
QString Catalogue::periodLabel(const QString &period)
{
    static const QMap<QString, QString> labels{
        {QStringLiteral("day_price"), QStringLiteral("日付")},
        {QStringLiteral("week_price"), QStringLiteral("周付")},
        {QStringLiteral("month_price"), QStringLiteral("月付")},
        {QStringLiteral("quarter_price"), QStringLiteral("季付")},
        {QStringLiteral("half_year_price"), QStringLiteral("半年付")},
        {QStringLiteral("year_price"), QStringLiteral("年付")},
        {QStringLiteral("two_year_price"), QStringLiteral("双年付")},
        {QStringLiteral("three_year_price"), QStringLiteral("三年付")},
        {QStringLiteral("onetime_price"), QStringLiteral("一次性")},
        {QStringLiteral("reset_price"), QStringLiteral("流量重置")},
    };
    return labels.value(period, period);
}

// Gives a period's length in fixed days: a month counts 30 and a quarter 90, but a year 365 rather
// than twelve times 30. onetime_price and reset_price are left out of the table because they buy
// no span of time, so they yield nullopt just like an unknown key.
std::optional<qint64> Catalogue::periodSeconds(const QString &period)
{
    static const QMap<QString, qint64> days{
        {QStringLiteral("day_price"), 1},         {QStringLiteral("week_price"), 7},
        {QStringLiteral("month_price"), 30},      {QStringLiteral("quarter_price"), 90},
        {QStringLiteral("half_year_price"), 180}, {QStringLiteral("year_price"), 365},
        {QStringLiteral("two_year_price"), 730},  {QStringLiteral("three_year_price"), 1095},
    };
    // Checked before the lookup because value() would return 0 for an absent key, which a caller
    // could mistake for a period that ends at once.
    if (!days.contains(period))
        return std::nullopt;
    return days.value(period) * kDay;
}
