/*
 * Extracts the proxy's traffic counters from the core's metrics JSON. parseTrafficCounters parses
 * the body without exceptions, descends object by object through _member and reads both counters
 * with _counterValue. A wrong structure gives no result, while a bad counter only becomes 0.
 */
#include "services/core_metrics.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using nlohmann::json;

// An integer as is, another number truncated (clamped to the 64-bit range), a
// decimal text parsed, anything else 0.
qint64 _counterValue(const json &value)
{
    constexpr auto maximum = std::numeric_limits<qint64>::max();
    constexpr auto minimum = std::numeric_limits<qint64>::min();
    switch (value.type()) {
    case json::value_t::number_integer:
        return value.get<json::number_integer_t>();
    // The parser stores non-negative integers as unsigned, so ordinary counters arrive here.
    case json::value_t::number_unsigned: {
        const auto unsignedValue = value.get<json::number_unsigned_t>();
        return unsignedValue > static_cast<json::number_unsigned_t>(maximum) ? maximum : static_cast<qint64>(unsignedValue);
    }
    case json::value_t::number_float: {
        const double number = std::trunc(value.get<double>());
        // Tested first because NaN fails both range comparisons and would reach the cast.
        if (std::isnan(number))
            return 0;
        // The bound is 2^63, the first double too large for qint64. Casting it would be undefined,
        // so the range is settled before the cast; 12.9 has become 12 by then.
        if (number >= 9.2233720368547758e18)
            return maximum;
        if (number <= -9.2233720368547758e18)
            return minimum;
        return static_cast<qint64>(number);
    }
    case json::value_t::string: {
        bool ok = false;
        // " 42 " gives 42, while "42.5" or a number beyond 64 bits fails to parse and gives 0.
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    default:
        return 0;
    }
}

const json *_member(const json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

} // namespace

std::optional<TrafficCounters> parseTrafficCounters(const QByteArray &body)
{
    // The parser rejects malformed UTF-8, so an invalid body is no document.
    const json document = json::parse(body.cbegin(), body.cend(), nullptr, false);
    // Parsing was told not to throw, so malformed input shows up as a discarded value.
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    const json *stats = _member(document, "stats");
    const json *outbound = stats ? _member(*stats, "outbound") : nullptr;
    const json *proxy = outbound ? _member(*outbound, "proxy") : nullptr;
    if (!proxy)
        return std::nullopt;
    const auto counter = [proxy](const char *key) {
        const auto it = proxy->find(key);
        return it == proxy->end() ? qint64(0) : _counterValue(*it);
    };
    return TrafficCounters{counter("uplink"), counter("downlink")};
}
