#pragma once

#include "models/plan.h"

#include <QCoroTask>

class ApiClient;

// The plans the panel offers. The client must outlive the repository.
class PlanRepository
{
public:
    explicit PlanRepository(ApiClient &client);
    virtual ~PlanRepository() = default;

    // In the panel's order. Entries that are not records are skipped but keep
    // their position (which picks a plan's icon and accent); anything but a
    // list gives no plans. Failures reach the caller.
    virtual QCoro::Task<PlanList> fetchPlans();

    static PlanList plansFromData(const nlohmann::ordered_json &data);

private:
    ApiClient &m_client;
};
