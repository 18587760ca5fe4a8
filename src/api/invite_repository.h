#pragma once

#include "models/agent_stats.h"
#include "models/invite_data.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class ApiClient;

// The invite programme and the agent statistics. Keeps no cache. The client
// must outlive it. Virtual so that tests can stand in for the panel.
class InviteRepository
{
public:
    explicit InviteRepository(ApiClient &apiClient);
    virtual ~InviteRepository() = default;

    // Defaults (no code, zeros, application required) when the answer is not an object.
    virtual QCoro::Task<InviteData> fetchInvite();
    // The new code, or none when the answer names none (the caller reloads).
    virtual QCoro::Task<std::optional<QString>> generateCode();
    // Zeros when the answer is not an object.
    virtual QCoro::Task<AgentStats> fetchAgentStats();

private:
    ApiClient &m_apiClient;
};
