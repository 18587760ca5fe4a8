/*
 * Copies what the subscription screen needs out of the app state and answers the view from that
 * copy. SubscriptionSnapshot::from also folds the values into one hash, so equality notices
 * changed plan contents as well as a new list. The selector's getters read the current snapshot,
 * while chooseCycle writes to the state itself.
 */
#include "screens/subscription_selector.h"

#include "api/api_exception.h"

#include <QHash>
#include <algorithm>

namespace {

// Hashes the id, name, prices and recommended mark of the plans in list order, so reordering them
// changes the result as well. No list gives 0.
size_t plansSignature(const PlanList *plans)
{
    size_t signature = 0;
    if (!plans)
        return signature;
    for (const Plan &plan : *plans) {
        signature = qHashMulti(signature, qHash(plan.id));
        signature = qHashMulti(signature, qHash(plan.name));
        // Each plan's prices are hashed apart and then added as one value, which keeps them
        // grouped by plan.
        size_t prices = 0;
        for (const qint64 cents : plan.pricesCents)
            prices = qHashMulti(prices, qHash(cents));
        signature = qHashMulti(signature, prices);
        signature = qHashMulti(signature, plan.recommended ? 1 : 0);
    }
    return signature;
}

} // namespace

SubscriptionSnapshot SubscriptionSnapshot::from(const AppState &state)
{
    SubscriptionSnapshot snapshot;
    snapshot.cycle = state.billingCycle();
    const UserProfile *profile = state.profile().data();
    // A missing profile, a missing name and an empty name all show the free plan's label.
    snapshot.planName = profile && profile->planName && !profile->planName->isEmpty() ? *profile->planName
                                                                                      : QStringLiteral("免费版");
    // A plan id of 0 counts as not subscribed, just like no id.
    snapshot.subscribed = profile && profile->planId && *profile->planId >= 1;
    snapshot.plans = state.plans();
    snapshot.selectedPlanId = state.selectedPlanId();
    // Kept apart from the id, since an id can be set while no plan is found for it.
    snapshot.hasSelectedPlan = state.selectedPlan() != nullptr;
    snapshot.cycles = state.availableBillingCycles();

    size_t cycles = 0;
    for (const BillingCycle cycle : snapshot.cycles)
        cycles = qHashMulti(cycles, size_t(cycle));
    size_t signature = qHashMulti(0, size_t(snapshot.cycle));
    signature = qHashMulti(signature, qHash(snapshot.selectedPlanId));
    signature = qHashMulti(signature, qHash(snapshot.planName));
    signature = qHashMulti(signature, snapshot.subscribed ? 1 : 0);
    // The list's address goes in beside its contents, so a list at a new address differs even when
    // its plans are equal.
    signature = qHashMulti(signature, std::hash<const void *>()(snapshot.plans.data()));
    signature = qHashMulti(signature, cycles);
    snapshot.signature = qHashMulti(signature, plansSignature(snapshot.plans.data()));
    return snapshot;
}

bool SubscriptionSnapshot::operator==(const SubscriptionSnapshot &other) const
{
    // The cycles are compared only through the signature. As that number was computed when the
    // snapshot was taken, it also reveals plans changed in place later.
    return cycle == other.cycle && planName == other.planName && selectedPlanId == other.selectedPlanId
           && subscribed == other.subscribed && hasSelectedPlan == other.hasSelectedPlan && plans == other.plans
           && signature == other.signature;
}

QStringList SubscriptionSelector::cycleLabels() const
{
    QStringList labels;
    for (const BillingCycle cycle : value().cycles)
        labels << BillingCycles::label(cycle);
    return labels;
}

int SubscriptionSelector::cycleIndex() const
{
    const auto &cycles = value().cycles;
    const auto it = std::find(cycles.begin(), cycles.end(), value().cycle);
    // Choosing the third of three cycles gives 2; a cycle that isn't offered gives 0.
    return it == cycles.end() ? 0 : int(it - cycles.begin());
}

QString SubscriptionSelector::plansErrorText() const
{
    const auto &plans = value().plans;
    return plans.hasError() ? ApiException::userMessage(plans.error(), QStringLiteral("加载失败，请稍后再试")) : QString();
}

void SubscriptionSelector::chooseCycle(int index)
{
    const auto &cycles = value().cycles;
    // The index refers to the snapshot's cycles, the same order as cycleLabels; without a state or
    // outside the range nothing changes.
    if (!state() || index < 0 || index >= int(cycles.size()))
        return;
    state()->setBillingCycle(cycles[size_t(index)]);
}
