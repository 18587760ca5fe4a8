/*
 * Classifies a checkout answer held as JSON. kindOf tests for a literal true first, then lets
 * _extractUrl search for a link; _resultText turns the same value into display text independently
 * of that search.
 */
#include "screens/checkout_rules.h"

#include "models/lenient_json.h"

#include <array>

namespace CheckoutRules {

namespace {

// The value must already be a JSON string, since get_ref throws on another type; _extractUrl
// checks this first.
std::optional<QString> webUrlText(const nlohmann::ordered_json &value)
{
    const QString text = QString::fromStdString(value.get_ref<const std::string &>()).trimmed();
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        return text;
    return std::nullopt;
}

} // namespace

std::optional<QString> _extractUrl(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return webUrlText(value);
    if (!value.is_object())
        return std::nullopt;
    static constexpr std::array<const char *, 6> kKeys = {"url", "data", "payment_url", "pay_url", "qr_code", "qrcode"};
    for (const char *key : kKeys) {
        const auto it = value.find(key);
        if (it == value.end())
            continue;
        // Lists and numbers are skipped, and a text that is no link lets the search go on to the
        // next key.
        if (it->is_string() || it->is_object()) {
            if (std::optional<QString> url = _extractUrl(*it))
                return url;
        }
    }
    return std::nullopt;
}

QString _resultText(const nlohmann::ordered_json &value)
{
    if (value.is_boolean() && value.get<bool>())
        return QStringLiteral("订单已完成");
    // Invalid UTF-8 becomes replacement characters here, where the default error handler would
    // throw.
    if (value.is_structured())
        return QString::fromStdString(value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return LenientJson::textForm(value);
}

Kind kindOf(const nlohmann::ordered_json &value)
{
    if (value.is_boolean() && value.get<bool>())
        return Kind::completed;
    return _extractUrl(value) ? Kind::payLink : Kind::other;
}

} // namespace CheckoutRules
