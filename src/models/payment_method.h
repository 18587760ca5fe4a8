#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <vector>

// One way to pay an order: a gateway the panel enables, or the account balance.
class PaymentMethod
{
public:
    static constexpr qint64 kBalanceId = -1;

    qint64 id = 0;
    QString payment; // the panel's channel key
    QString name;

    // Never fails: missing or mistyped members fall back to defaults.
    static PaymentMethod fromJson(const nlohmann::ordered_json &record);
    // The built-in method that pays from the account balance.
    static PaymentMethod balance();

    bool isBalance() const { return id == kBalanceId || payment == QLatin1String("balance"); }
    // What checkout sends as "method": "balance", or the gateway's decimal id.
    QString checkoutMethod() const { return isBalance() ? QStringLiteral("balance") : QString::number(id); }
};

using PaymentMethodList = std::vector<PaymentMethod>;
