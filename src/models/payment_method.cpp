/*
 * Builds payment methods from panel records, plus the built-in balance entry that has no record
 * behind it.
 */
#include "models/payment_method.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"

PaymentMethod PaymentMethod::fromJson(const nlohmann::ordered_json &record)
{
    // The spelled-out return type keeps this a reference; plain deduction would copy the JSON
    // value.
    const auto member = [&record](const char *key) -> const nlohmann::ordered_json & {
        return LenientJson::member(record, key);
    };
    PaymentMethod method;
    method.id = AgentStats::_asInt(member("id"));
    method.payment = LenientJson::textForm(member("payment"));
    const auto &name = member("name");
    // A null name borrows the channel key, whereas an empty one goes straight to the generic label
    // below.
    method.name = name.is_null() ? method.payment : LenientJson::textForm(name);
    if (method.name.isEmpty())
        method.name = QStringLiteral("支付方式");
    return method;
}

PaymentMethod PaymentMethod::balance()
{
    PaymentMethod method;
    method.id = kBalanceId;
    method.payment = QStringLiteral("balance");
    method.name = QStringLiteral("余额支付");
    return method;
}
