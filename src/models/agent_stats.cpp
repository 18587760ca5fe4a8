/*
 * Turns the panel's statistics object into an AgentStats and formats its cent amounts. fromJson
 * looks up each figure and passes it through _asInt, which hands texts and numbers to different
 * LenientJson parsers and turns a failed parse into 0. Nothing here reports an error, so a figure
 * of 0 may also mean a missing or unreadable member.
 */
#include "models/agent_stats.h"

#include "models/lenient_json.h"

AgentStats AgentStats::fromJson(const nlohmann::ordered_json &json)
{
    const auto member = [&json](const char *key) -> qint64 {
        if (!json.is_object())
            return 0;
        const auto it = json.find(key);
        return it == json.end() ? 0 : _asInt(*it);
    };
    AgentStats stats;
    stats.agentLevel = member("agent_level");
    stats.agentCommissionBalance = member("agent_commission_balance");
    stats.todayInvites = member("today_invites");
    stats.monthInvites = member("month_invites");
    stats.totalInvites = member("total_invites");
    stats.todayRecharge = member("today_recharge");
    stats.monthRecharge = member("month_recharge");
    stats.totalRecharge = member("total_recharge");
    return stats;
}

qint64 AgentStats::_asInt(const nlohmann::ordered_json &value)
{
    // Texts and numbers differ on fractions: the number 12.5 gives 12, but the text "12.5" is no
    // integer and gives 0.
    if (value.is_string())
        return LenientJson::parseInteger(QString::fromStdString(value.get_ref<const std::string &>())).value_or(0);
    return LenientJson::numberToInteger(value).value_or(0);
}

QString AgentStats::yuan(qint64 cents)
{
    // Integer arithmetic keeps every amount exact; the magnitude is taken
    // unsigned so that the smallest qint64 does not overflow.
    const bool negative = cents < 0;
    // The sign is kept apart because division would lose it: -5 has magnitude 5 and gives "-0.05".
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
