/*
 * Reads the invite record from panel JSON, with a fallback for whatever is missing or mistyped.
 * LenientJson::member returns null instead of failing, so lookups can be chained. Figures go
 * through AgentStats::_asInt, flags through _asBool, and texts stay unset when null.
 */
#include "models/invite_data.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"

namespace {

using Json = nlohmann::ordered_json;

using LenientJson::member;

} // namespace

bool InviteData::_asBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    // Texts are matched against a list, not read as numbers: the number 2 is true, the text "2"
    // false.
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string &>()).trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes");
    }
    return false;
}

InviteData InviteData::fromJson(const Json &json)
{
    InviteData data;
    const Json &codes = member(json, "codes");
    if (codes.is_array() && !codes.empty()) {
        const Json &code = member(codes.front(), "code");
        if (!code.is_null())
            data.code = LenientJson::textForm(code);
    }
    // Static, because stat may refer to it; an object here also lets contains() below answer false
    // when the panel sent no usable "stat".
    static const Json emptyObject = Json::object();
    const Json &statMember = member(json, "stat");
    const Json &stat = statMember.is_object() ? statMember : emptyObject;
    data.commissionCount = AgentStats::_asInt(member(stat, "commission_count"));
    data.commissionBalance = AgentStats::_asInt(member(stat, "commission_balance"));
    const Json &url = member(stat, "default_invite_url");
    if (!url.is_null())
        data.defaultInviteUrl = LenientJson::textForm(url);
    data.affStatus = AgentStats::_asInt(member(stat, "aff_status"));
    // Absent and null differ: a missing member keeps the requirement, while an explicit null goes
    // through _asBool and lifts it.
    data.affApplyRequired = stat.contains("aff_apply_required") ? _asBool(stat.at("aff_apply_required")) : true;
    data.agentLevel = AgentStats::_asInt(member(stat, "agent_level"));
    return data;
}

QString InviteData::commissionBalanceYuan() const
{
    return AgentStats::yuan(commissionBalance);
}
