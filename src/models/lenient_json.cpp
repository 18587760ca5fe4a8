/*
 * Reads loosely typed JSON values without throwing on a wrong type. member fetches a value, and
 * the other functions convert it to text or a number, returning an empty optional where no number
 * can be had. Both text parsers first normalise their input with _unsignedPlus, then require
 * from_chars to consume all of it.
 */
#include "models/lenient_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace LenientJson {

namespace {

// from_chars takes no leading '+'; strip one, but never in front of another sign.
std::optional<std::string> _unsignedPlus(const QString &text)
{
    std::string bytes = text.trimmed().toStdString();
    if (!bytes.empty() && bytes.front() == '+') {
        bytes.erase(0, 1);
        // Without this test "+-5" would shrink to "-5" and parse as a valid number.
        if (bytes.empty() || bytes.front() == '-' || bytes.front() == '+')
            return std::nullopt;
    }
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

} // namespace

const nlohmann::ordered_json &member(const nlohmann::ordered_json &object, std::string_view key)
{
    // One shared null outlives every call, so a reference to it can be returned; a found member's
    // reference lives only as long as the object passed in.
    static const nlohmann::ordered_json missing;
    if (!object.is_object())
        return missing;
    const auto it = object.find(key);
    return it == object.end() ? missing : *it;
}

QString textForm(const nlohmann::ordered_json &value)
{
    if (value.is_null() || value.is_discarded())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    // With the replace handler, invalid UTF-8 inside a list or object becomes a replacement
    // character; the default handler would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::optional<qint64> parseInteger(const QString &text)
{
    const auto bytes = _unsignedPlus(text);
    if (!bytes)
        return std::nullopt;
    long long parsed = 0;
    const char *first = bytes->data();
    const char *last = first + bytes->size();
    const auto [end, error] = std::from_chars(first, last, parsed, 10);
    // from_chars stops at the first character it can't use, so "12abc" parses 12 and is rejected
    // only because end falls short of last.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return static_cast<qint64>(parsed);
}

std::optional<double> parseDecimal(const QString &text)
{
    const auto bytes = _unsignedPlus(text);
    if (!bytes)
        return std::nullopt;
    double parsed = 0;
    const char *first = bytes->data();
    const char *last = first + bytes->size();
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    // from_chars itself accepts "inf" and "nan", hence the finite test; "1e400" already fails with
    // a range error.
    if (error != std::errc() || end != last || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

std::optional<qint64> numberToInteger(const nlohmann::ordered_json &value)
{
    // Must come before the is_number_integer test, which is also true for unsigned values: 2^64-1
    // would then be read as -1 instead of being clamped.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
        return static_cast<qint64>(std::min(unsignedValue, max));
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        return std::nullopt;

    const double real = value.get<double>();
    if (!std::isfinite(real))
        return std::nullopt;
    // 2^63 is the first double beyond qint64; -2^63 itself still fits.
    constexpr double limit = 9223372036854775808.0;
    // Casting a double outside the qint64 range is undefined behaviour, so both ends are clamped
    // before the cast below; -2.7 passes through and gives -2.
    if (real >= limit)
        return std::numeric_limits<qint64>::max();
    if (real < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(real));
}

} // namespace LenientJson
