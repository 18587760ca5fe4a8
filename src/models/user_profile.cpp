/*
 * Merges the panel's subscription and account answers into one UserProfile and formats it for
 * display. fromSubscribeAndInfo takes e-mail, uuid and expiry from the subscription first and
 * falls back to the account; plan and traffic come from the subscription alone. The display
 * methods compute their texts from the stored numbers on each call, with usedPercent building on
 * usedFraction.
 */
#include "models/user_profile.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"
#include "util/format.h"

#include <algorithm>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

using LenientJson::member;

// The subscription's value, else the account's, as text; "" when both are absent or null.
QString preferredText(const Json &subscribe, const Json &info, const char *key)
{
    const Json &first = member(subscribe, key);
    // Only null falls through to the account: an empty text in the subscription still wins.
    if (!first.is_null())
        return LenientJson::textForm(first);
    return LenientJson::textForm(member(info, key));
}

// Upload plus download; absurd counters saturate instead of overflowing.
qint64 saturatingSum(qint64 a, qint64 b)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // The limit is moved to the other side of the comparison, because computing a + b first would
    // already overflow, which is undefined for signed integers.
    if (b > 0 && a > max - b)
        return max;
    if (b < 0 && a < min - b)
        return min;
    return a + b;
}

} // namespace

std::optional<qint64> UserProfile::_asIntOrNull(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number())
        return LenientJson::numberToInteger(value);
    if (value.is_string())
        return LenientJson::parseInteger(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

UserProfile UserProfile::fromSubscribeAndInfo(const Json &subscribe, const Json &info)
{
    UserProfile profile;
    profile.email = preferredText(subscribe, info, "email");
    profile.uuid = preferredText(subscribe, info, "uuid");
    profile.planId = _asIntOrNull(member(subscribe, "plan_id"));
    const Json &plan = member(subscribe, "plan");
    const Json &planName = member(plan, "name");
    if (plan.is_object() && !planName.is_null())
        profile.planName = LenientJson::textForm(planName);
    else if (profile.planId && *profile.planId >= 1)
        profile.planName = QStringLiteral("套餐 #") + QString::number(*profile.planId);
    profile.usedBytes = saturatingSum(AgentStats::_asInt(member(subscribe, "u")), AgentStats::_asInt(member(subscribe, "d")));
    profile.totalBytes = AgentStats::_asInt(member(subscribe, "transfer_enable"));
    profile.expiredAt = _asIntOrNull(member(subscribe, "expired_at"));
    // A subscription expiry of 0 is a value and is kept, so the account's date is not consulted
    // then.
    if (!profile.expiredAt)
        profile.expiredAt = _asIntOrNull(member(info, "expired_at"));
    return profile;
}

QString UserProfile::displayName() const
{
    const qsizetype at = email.indexOf(u'@');
    // Position 0 is excluded so that "@example" is shown whole and not as an empty name; a missing
    // "@" gives -1 and also ends up below.
    if (at > 0)
        return email.left(at);
    return email.isEmpty() ? QStringLiteral("用户") : email;
}

QString UserProfile::expireDisplay() const
{
    return Format::formatDate(expiredAt).value_or(QStringLiteral("长期有效"));
}

double UserProfile::usedFraction() const
{
    // Zero means unlimited here, and returning early also avoids dividing by it.
    if (totalBytes == 0)
        return 0;
    // Use beyond the allowance stops at 1, so 150 of 100 bytes reads as 100.0%, and a negative
    // counter reads as 0.
    return std::clamp(static_cast<double>(usedBytes) / static_cast<double>(totalBytes), 0.0, 1.0);
}

QString UserProfile::usedPercent() const
{
    return QString::number(usedFraction() * 100, 'f', 1) + u'%';
}

QString UserProfile::totalDisplay() const
{
    return totalBytes == 0 ? QStringLiteral("无限") : Format::formatBytes(totalBytes);
}

QString UserProfile::usedDisplay() const
{
    return Format::formatBytes(usedBytes);
}
