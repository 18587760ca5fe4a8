#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// The agent (reseller) statistics of the invite programme. Its two lenient
// helpers are shared by the other panel models.
class AgentStats
{
public:
    qint64 agentLevel = 0;
    qint64 agentCommissionBalance = 0; // cents
    qint64 todayInvites = 0;
    qint64 monthInvites = 0;
    qint64 totalInvites = 0;
    qint64 todayRecharge = 0; // cents
    qint64 monthRecharge = 0; // cents
    qint64 totalRecharge = 0; // cents

    // Every figure by _asInt of its member; anything but an object gives zeros.
    static AgentStats fromJson(const nlohmann::ordered_json &json);

    QString agentCommissionYuan() const { return yuan(agentCommissionBalance); }

    // An integer as it is, another number truncated toward zero, a decimal
    // text parsed (surrounding blanks allowed); anything else, or a text that
    // does not parse, gives 0.
    static qint64 _asInt(const nlohmann::ordered_json &value);

    // A cent amount in yuan with exactly two decimals: 1234 gives "12.34".
    static QString yuan(qint64 cents);
};
