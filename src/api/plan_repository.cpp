/*
 * Fetches the plan list and turns it into Plan values; the conversion is static and needs no
 * client.
 */
#include "api/plan_repository.h"

#include "api/api_client.h"

PlanRepository::PlanRepository(ApiClient &client)
    : m_client(client)
{
}

QCoro::Task<PlanList> PlanRepository::fetchPlans()
{
    const nlohmann::ordered_json data = co_await m_client.get(QStringLiteral("/api/v1/user/plan/fetch"), true);
    co_return plansFromData(data);
}

PlanList PlanRepository::plansFromData(const nlohmann::ordered_json &data)
{
    PlanList plans;
    if (!data.is_array())
        return plans;
    int position = 0;
    for (const auto &element : data) {
        if (element.is_object())
            plans.push_back(Plan::fromApi(element, position));
        // Advances for skipped entries too: in [plan, null, plan] the two plans get positions 0
        // and 2.
        ++position;
    }
    return plans;
}
