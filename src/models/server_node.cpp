/*
 * Converts panel node records into ServerNode values and derives the load badge from them. The
 * helpers at the top turn loosely typed JSON into optionals, so that "not reported" stays distinct
 * from zero; fromJson fills the typed members with them and keeps the record in raw for the keyed
 * lookups at the end. effectiveLoadPercent reduces the metrics to one percentage, loadBadgeLabel
 * ranks it together with health, core state and latency, and loadBadgeText combines the two.
 * renderSignature hashes the displayed members so that views can detect a change.
 */
#include "models/server_node.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"
#include "models/node_inference.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

using LenientJson::member;

// The value must hold a string, since get_ref throws on another type; callers test is_string()
// first.
QString _stringOf(const Json &value)
{
    return QString::fromStdString(value.get_ref<const std::string &>());
}

int _clampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<qint64> _asNullableInt(const Json &value)
{
    if (value.is_string())
        return LenientJson::parseInteger(_stringOf(value));
    return LenientJson::numberToInteger(value);
}

std::optional<double> _asNullableDouble(const Json &value)
{
    // Floats are tested first because is_number() is true for them too, and the integer path below
    // would cut off their fraction.
    if (value.is_number_float()) {
        const double real = value.get<double>();
        return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
    }
    if (value.is_number())
        return static_cast<double>(*LenientJson::numberToInteger(value));
    if (value.is_string())
        return LenientJson::parseDecimal(_stringOf(value));
    return std::nullopt;
}

std::optional<QString> _asNullableString(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    const QString text = LenientJson::textForm(value).trimmed();
    // Blank text counts as not reported, so a health of "  " becomes none.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<bool> _asNullableBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Compared as a float, because truncation would turn 0.5 into 0 and so into false.
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    if (value.is_number())
        return *LenientJson::numberToInteger(value) != 0;
    if (value.is_string()) {
        const QString text = _stringOf(value).trimmed().toLower();
        if (text == u"true" || text == u"1" || text == u"yes")
            return true;
        if (text == u"false" || text == u"0" || text == u"no")
            return false;
    }
    // Other texts, such as "maybe", give none and not false, so an unclear core_alive does not
    // mark the core as dead.
    return std::nullopt;
}

bool _equalsIgnoringCase(const std::optional<QString> &text, QStringView expected)
{
    return text && text->compare(expected, Qt::CaseInsensitive) == 0;
}

template <typename T>
void _mixOptional(std::size_t &seed, const std::optional<T> &value)
{
    // The presence flag goes in before the value, so that a metric changing from none to 0 alters
    // what is hashed.
    seed = qHashMulti(seed, value.has_value());
    if (value)
        seed = qHashMulti(seed, *value);
}

} // namespace

ServerNode ServerNode::fromJson(const Json &json)
{
    ServerNode node;
    if (json.is_object())
        node.raw = json;

    node.id = _clampToInt(AgentStats::_asInt(member(json, "id")));

    // The received name is kept apart from the placeholder, so region and country are inferred
    // from what the panel sent and not from the "unnamed" text.
    const QString receivedName = LenientJson::textForm(member(json, "name"));
    node.name = receivedName.isEmpty() ? kUnnamed : receivedName;
    node.host = LenientJson::textForm(member(json, "host"));

    qint64 port = AgentStats::_asInt(member(json, "server_port"));
    // A server_port that is absent, unreadable or 0 gives way to the record's port member.
    if (port == 0)
        port = AgentStats::_asInt(member(json, "port"));
    node.port = _clampToInt(port);

    node.type = LenientJson::textForm(member(json, "type"));
    node.region = NodeInference::regionFromName(receivedName);
    node.iso = NodeInference::isoFromName(receivedName);

    node.loadScore = _asNullableDouble(member(json, "load_score"));
    node.loadPercent = _asNullableInt(member(json, "load_percent"));
    node.health = _asNullableString(member(json, "health"));
    node.metricsUpdatedAt = _asNullableInt(member(json, "metrics_updated_at"));
    node.activeUsers = _asNullableInt(member(json, "active_users"));
    node.activeConnections = _asNullableInt(member(json, "active_connections"));
    node.coreAlive = _asNullableBool(member(json, "core_alive"));
    return node;
}

std::vector<std::shared_ptr<ServerNode>> ServerNode::listFromData(const Json &data)
{
    std::vector<std::shared_ptr<ServerNode>> nodes;
    if (!data.is_array())
        return nodes;
    for (const Json &entry : data) {
        // Each node is shared by pointer, so a latency written later is seen by everyone holding
        // that node.
        if (entry.is_object())
            nodes.push_back(std::make_shared<ServerNode>(fromJson(entry)));
    }
    return nodes;
}

QString ServerNode::idStr() const
{
    return QString::number(id);
}

// The sources are tried in order: load_percent, then load_score, then health. A load_percent of
// 130 gives 100, a load_score of 37.5 gives 38, and a node that reports no figure but is "healthy"
// counts as 0.
std::optional<int> ServerNode::effectiveLoadPercent() const
{
    if (loadPercent)
        return static_cast<int>(std::clamp<qint64>(*loadPercent, 0, 100));
    if (loadScore) {
        // Clamping first keeps the conversion in range; std::round rounds halves away from zero.
        return static_cast<int>(std::round(std::clamp(*loadScore, 0.0, 100.0)));
    }
    if (!health && !metricsUpdatedAt)
        return std::nullopt;
    if (_equalsIgnoringCase(health, u"healthy"))
        return 0;
    return std::nullopt;
}

QString ServerNode::loadBadgeLabel() const
{
    // Order matters here: stale metrics hide everything else, and an unhealthy node or a dead core
    // outranks a low percentage. The comparison with false does not match an unset coreAlive.
    if (_equalsIgnoringCase(health, u"stale"))
        return kBadgeNotReported;
    if (_equalsIgnoringCase(health, u"unhealthy") || coreAlive == false)
        return kBadgeHigh;

    const std::optional<int> percent = effectiveLoadPercent();
    if (!percent) {
        // Without panel metrics the measured latency stands in for the load.
        if (!latencyMs || *latencyMs < 0)
            return kBadgeNotMeasured;
        // Latencies from 80 to 160 ms, both ends included, count as medium: 79 is low and 161 is
        // high.
        if (*latencyMs < 80)
            return kBadgeLow;
        if (*latencyMs > 160)
            return kBadgeHigh;
        return kBadgeMedium;
    }
    // Percentages from 40 to 75, both ends included, are medium; 39 is low and 76 is high.
    if (*percent < 40)
        return kBadgeLow;
    if (*percent <= 75)
        return kBadgeMedium;
    return kBadgeHigh;
}

QString ServerNode::loadBadgeText() const
{
    const QString label = loadBadgeLabel();
    const std::optional<int> percent = effectiveLoadPercent();
    // The percentage is added even when health alone set the label, so an unhealthy node at 10
    // percent shows the high label with 10%. Labels derived from latency have no percentage and
    // stay bare.
    if (percent && label != kBadgeNotReported)
        return QStringLiteral("%1 %2%").arg(label).arg(*percent);
    return label;
}

std::size_t ServerNode::renderSignature() const
{
    // A member that views start to display has to be mixed in here too, or a change to it alone
    // would not trigger a repaint.
    std::size_t seed = qHashMulti(0, idStr(), iso, name);
    _mixOptional(seed, latencyMs);
    _mixOptional(seed, loadScore);
    _mixOptional(seed, loadPercent);
    _mixOptional(seed, health);
    _mixOptional(seed, metricsUpdatedAt);
    _mixOptional(seed, activeUsers);
    _mixOptional(seed, activeConnections);
    _mixOptional(seed, coreAlive);
    return seed;
}

std::optional<QString> ServerNode::stringFromMap(const Json &map, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        const Json &value = member(map, key);
        // Null and blank values do not end the search; the next key gets its turn.
        if (value.is_null())
            continue;
        const QString text = LenientJson::textForm(value).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

std::optional<QString> ServerNode::stringValue(std::initializer_list<std::string_view> keys) const
{
    return stringFromMap(raw, keys);
}

std::optional<qint64> ServerNode::intValue(std::initializer_list<std::string_view> keys) const
{
    for (const std::string_view key : keys) {
        const Json &value = member(raw, key);
        const std::optional<qint64> number = value.is_string() ? LenientJson::parseInteger(_stringOf(value))
                                                               : LenientJson::numberToInteger(value);
        // Text that is not an integer also passes the search on: with "abc" under the first key
        // and "443" under the second, the result is 443.
        if (number)
            return number;
    }
    return std::nullopt;
}

std::optional<Json> ServerNode::mapValue(std::initializer_list<std::string_view> keys) const
{
    for (const std::string_view key : keys) {
        const Json &value = member(raw, key);
        // The object is returned as a copy, so changing it leaves raw untouched.
        if (value.is_object())
            return value;
    }
    return std::nullopt;
}
