/*
 * Turns one order record of the panel's JSON into an OrderItem and supplies the texts shown for
 * it. fromJson reads the members leniently, puts a fixed text where no plan name is found, and
 * translates the period key through _periodLabel while building. The status stays a number and the
 * amount stays in cents; statusLabel and amountYuan turn them into text on request.
 */
#include "models/order_item.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

using LenientJson::member;

// Saturates instead of wrapping: a status of 4294967296 would wrap to 0, the pending code, but
// becomes 2147483647 here and gets the unknown label.
int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

OrderItem OrderItem::fromJson(const nlohmann::ordered_json &record)
{
    OrderItem order;
    order.tradeNo = LenientJson::textForm(member(record, "trade_no"));
    order.planName = LenientJson::textForm(member(record, "plan_name"));
    // An empty flat name falls back to the nested plan's name, and the fixed text covers the case
    // where both are empty.
    if (order.planName.isEmpty()) {
        const auto &nested = member(record, "plan");
        if (nested.is_object())
            order.planName = LenientJson::textForm(member(nested, "name"));
    }
    if (order.planName.isEmpty())
        order.planName = QStringLiteral("订阅套餐");
    order.periodLabel = _periodLabel(LenientJson::textForm(member(record, "period")));
    order.totalAmount = AgentStats::_asInt(member(record, "total_amount"));
    order.status = clampToInt(AgentStats::_asInt(member(record, "status")));
    order.createdAt = LenientJson::numberToInteger(member(record, "created_at"));
    return order;
}

QString OrderItem::amountYuan() const
{
    return AgentStats::yuan(totalAmount);
}

QString OrderItem::statusLabel(int status)
{
    switch (status) {
    case 0: return QStringLiteral("待支付");
    case 1: return QStringLiteral("开通中");
    case 2: return QStringLiteral("已取消");
    case 3: return QStringLiteral("已支付");
    case 4: return QStringLiteral("已退款");
    default: return QStringLiteral("未知");
    }
}

QString OrderItem::_periodLabel(const QString &key)
{
    struct Entry
    {
        const char *key;
        const char16_t *label;
    };
    static constexpr std::array<Entry, 10> kLabels = {{
        {"day_price", u"日付"},
        {"week_price", u"周付"},
        {"month_price", u"月付"},
        {"quarter_price", u"季付"},
        {"half_year_price", u"半年付"},
        {"year_price", u"年付"},
        {"two_year_price", u"双年付"},
        {"three_year_price", u"三年付"},
        {"onetime_price", u"一次性"},
        {"reset_price", u"流量重置"},
    }};
    if (key.isEmpty())
        return QStringLiteral("—");
    for (const Entry &entry : kLabels) {
        // The match is exact and case-sensitive, so "Month_Price" is not found and comes back
        // unchanged.
        if (key == QLatin1String(entry.key))
            return QString::fromUtf16(entry.label);
    }
    return key;
}
