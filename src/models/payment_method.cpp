#include "models/payment_method.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"

PaymentMethod PaymentMethod::fromJson(const nlohmann::ordered_json &record)
{
    static const nlohmann::ordered_json missing;
    const auto member = [&record](const char *key) -> const nlohmann::ordered_json & {
        if (!record.is_object())
            return missing;
        const auto it = record.find(key);
        return it == record.end() ? missing : *it;
    };
    PaymentMethod method;
    method.id = AgentStats::_asInt(member("id"));
    method.payment = LenientJson::textForm(member("payment"));
    const auto &name = member("name");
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
