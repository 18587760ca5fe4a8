#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// One order of the account as the panel lists it. Immutable.
class OrderItem
{
public:
    // Only a pending order can be paid or cancelled.
    static constexpr int kStatusPending = 0;

    QString tradeNo;
    QString planName;
    QString periodLabel;
    qint64 totalAmount = 0; // cents
    int status = 0;
    std::optional<qint64> createdAt; // Unix seconds

    // Never fails: missing or mistyped members fall back to defaults.
    static OrderItem fromJson(const nlohmann::ordered_json &record);

    // "19.90"
    QString amountYuan() const;
    bool isPending() const { return status == kStatusPending; }

    // "待支付", "开通中", "已取消", "已支付", "已退款", or "未知".
    static QString statusLabel(int status);
    // The order list's name of a period key ("month_price" → "月付"); an
    // unknown key is shown as it is, an empty one as "—".
    static QString _periodLabel(const QString &key);
};

using OrderList = std::vector<OrderItem>;
