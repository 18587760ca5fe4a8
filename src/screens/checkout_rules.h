#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// How the panel's checkout answer reads: paid at once, a payment link
// somewhere inside it, or something else to show as it is.
namespace CheckoutRules {

enum class Kind { completed, payLink, other };

// The payment link in a checkout answer: a text that is an http(s) URL, or
// the first such link under "url", "data", "payment_url", "pay_url",
// "qr_code" or "qrcode" of an object, searched depth-first in that order.
std::optional<QString> _extractUrl(const nlohmann::ordered_json &value);
// What the result card shows: "订单已完成" for true, a text as it is, an
// object or list as indented JSON, "" for null, anything else as its text.
QString _resultText(const nlohmann::ordered_json &value);
Kind kindOf(const nlohmann::ordered_json &value);

} // namespace CheckoutRules
