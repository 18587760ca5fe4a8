/*
 * Reads the invite data and the agent statistics and asks for new invite codes, with one panel
 * request per call. Both reads replace an answer that is not an object with an empty one, so the
 * models' fromJson is only given objects. Request failures pass through to the caller.
 */
#include "api/invite_repository.h"

#include "api/api_client.h"
#include "models/lenient_json.h"

using Json = nlohmann::ordered_json;

InviteRepository::InviteRepository(ApiClient &apiClient)
    : m_apiClient(apiClient)
{
}

QCoro::Task<InviteData> InviteRepository::fetchInvite()
{
    const Json data = co_await m_apiClient.get(QStringLiteral("/api/v1/user/invite/fetch"), true);
    co_return InviteData::fromJson(data.is_object() ? data : Json::object());
}

QCoro::Task<std::optional<QString>> InviteRepository::generateCode()
{
    const Json data = co_await m_apiClient.post(QStringLiteral("/api/v1/user/invite/save"), true);
    if (data.is_object()) {
        const auto it = data.find("code");
        // A null code counts as missing, so it is never turned into text.
        if (it != data.end() && !it->is_null())
            co_return LenientJson::textForm(*it);
    }
    co_return std::nullopt;
}

QCoro::Task<AgentStats> InviteRepository::fetchAgentStats()
{
    const Json data = co_await m_apiClient.get(QStringLiteral("/api/v1/user/invite/agentStats"), true);
    co_return AgentStats::fromJson(data.is_object() ? data : Json::object());
}
