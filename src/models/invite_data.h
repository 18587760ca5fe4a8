#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// The user's place in the invite programme: the first invite code and the
// commission figures ("stat").
struct InviteData
{
    std::optional<QString> code;
    qint64 commissionCount = 0;
    qint64 commissionBalance = 0; // cents
    std::optional<QString> defaultInviteUrl;
    qint64 affStatus = 0; // 1: application under review; 2: approved
    bool affApplyRequired = true;
    qint64 agentLevel = 0;

    static InviteData fromJson(const nlohmann::ordered_json &json);

    // Without an application requirement, once approved, or as an agent.
    bool canGenerateCode() const { return !affApplyRequired || affStatus == 2 || agentLevel > 0; }
    QString commissionBalanceYuan() const;

    // A boolean as it is; a number unless 0; "1", "true" or "yes" in any case
    // and with blanks; anything else false.
    static bool _asBool(const nlohmann::ordered_json &value);
};
