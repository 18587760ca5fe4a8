#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Building blocks for reading panel JSON leniently: a missing or mistyped
// member never fails a model, the caller picks its own fallback.
namespace LenientJson {

// The object's member of that name; null when it is missing or the value is
// not an object.
const nlohmann::ordered_json &member(const nlohmann::ordered_json &object, std::string_view key);

// The value as text: a string as it is, a number in JSON notation ("12",
// "12.5"), a boolean as "true"/"false", a list or object as compact JSON;
// a missing value or null gives "".
QString textForm(const nlohmann::ordered_json &value);

// A decimal integer with an optional sign and surrounding blanks, e.g. " -12 ".
// None for anything else, including texts that overflow 64 bits.
std::optional<qint64> parseInteger(const QString &text);

// A decimal number such as "42.5", "-3", "1e3", with surrounding blanks.
// None for anything else; "inf" and "nan" are not numbers here.
std::optional<double> parseDecimal(const QString &text);

// A JSON number as an integer: integers as they are, other numbers truncated
// toward zero; values beyond 64 bits are clamped, infinities give none.
// None when the value is not a number.
std::optional<qint64> numberToInteger(const nlohmann::ordered_json &value);

} // namespace LenientJson
