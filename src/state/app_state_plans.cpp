// AppState: the plan list, the chosen plan and the billing cycle.
#include "state/app_state.h"

#include "api/plan_repository.h"
#include "util/detached.h"

#include <QPointer>
#include <algorithm>

QCoro::Task<> AppState::loadPlans()
{
    if (!m_services.planRepository)
        co_return;
    QPointer<AppState> self(this);
    m_plans = AsyncState<PlanList>::loading();
    notify();
    try {
        PlanList plans = co_await m_services.planRepository->fetchPlans();
        if (!self)
            co_return;
        m_plans = AsyncState<PlanList>::withData(std::move(plans));
        const PlanList &loaded = *m_plans.data();
        // A plan already chosen is kept, even if its id is missing from the new list;
        // selectedPlan() then falls back to the first plan. Without a choice, the first
        // recommended plan wins, or else the first in the list.
        if (m_selectedPlanId.isEmpty() && !loaded.empty()) {
            const auto recommended =
                std::find_if(loaded.begin(), loaded.end(), [](const Plan &plan) { return plan.recommended; });
            m_selectedPlanId = (recommended != loaded.end() ? *recommended : loaded.front()).id;
        }
        // This reads m_plans, so it has to follow the assignment above. If the current cycle is
        // yearly and the plans offer only monthly, the choice becomes monthly.
        const std::vector<BillingCycle> cycles = availableBillingCycles();
        if (std::find(cycles.begin(), cycles.end(), m_billingCycle) == cycles.end())
            m_billingCycle = cycles.front();
    } catch (...) {
        if (!self)
            co_return;
        m_plans = AsyncState<PlanList>::withError(std::current_exception());
    }
    notify();
}

void AppState::refreshPlans()
{
    Detached::start(loadPlans());
}

const Plan *AppState::selectedPlan() const
{
    const PlanList *plans = m_plans.data();
    if (!plans || plans->empty())
        return nullptr;
    // The returned pointer refers to an element inside m_plans and must not be kept across a
    // reload, which replaces the list.
    for (const Plan &plan : *plans) {
        if (plan.id == m_selectedPlanId)
            return &plan;
    }
    return &plans->front();
}

std::vector<BillingCycle> AppState::availableBillingCycles() const
{
    std::vector<BillingCycle> cycles;
    if (const PlanList *plans = m_plans.data()) {
        // A cycle counts as soon as one plan offers it, and the result follows the order of
        // kAllBillingCycles, not that of the plans.
        for (const BillingCycle cycle : kAllBillingCycles) {
            if (std::any_of(plans->begin(), plans->end(), [cycle](const Plan &plan) { return plan.availableFor(cycle); }))
                cycles.push_back(cycle);
        }
    }
    // Covers a list not loaded as well as plans without a cycle. The result is therefore never
    // empty, which loadPlans() relies on when it calls front().
    if (cycles.empty())
        cycles = {BillingCycle::monthly, BillingCycle::yearly};
    return cycles;
}
