#pragma once

#include "models/billing_cycle.h"
#include "models/plan.h"
#include "state/app_state_selector.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

// What the subscription screen shows of the state. Plans are compared by
// identity of the loaded list, and by a signature of what the cards show.
struct SubscriptionSnapshot
{
    BillingCycle cycle = BillingCycle::monthly;
    QString planName;
    bool subscribed = false;
    AsyncState<PlanList> plans = AsyncState<PlanList>::idle();
    QString selectedPlanId;
    bool hasSelectedPlan = false;
    std::vector<BillingCycle> cycles;
    size_t signature = 0;

    static SubscriptionSnapshot from(const AppState &state);
    bool operator==(const SubscriptionSnapshot &other) const;
};

class SubscriptionSelector : public AppStateSelector<SubscriptionSnapshot>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString planName READ planName NOTIFY valueChanged)
    Q_PROPERTY(bool subscribed READ subscribed NOTIFY valueChanged)
    // The labels of the cycles some plan offers, and the chosen one's position
    // (the first when the chosen cycle is not among them).
    Q_PROPERTY(QStringList cycleLabels READ cycleLabels NOTIFY valueChanged)
    Q_PROPERTY(int cycleIndex READ cycleIndex NOTIFY valueChanged)
    Q_PROPERTY(bool hasSelectedPlan READ hasSelectedPlan NOTIFY valueChanged)
    Q_PROPERTY(bool plansLoaded READ plansLoaded NOTIFY valueChanged)
    Q_PROPERTY(bool plansEmpty READ plansEmpty NOTIFY valueChanged)
    Q_PROPERTY(bool plansFailed READ plansFailed NOTIFY valueChanged)
    Q_PROPERTY(QString plansErrorText READ plansErrorText NOTIFY valueChanged)

public:
    using AppStateSelector::AppStateSelector;

    QString planName() const { return value().planName; }
    bool subscribed() const { return value().subscribed; }
    QStringList cycleLabels() const;
    int cycleIndex() const;
    bool hasSelectedPlan() const { return value().hasSelectedPlan; }
    bool plansLoaded() const { return value().plans.hasData(); }
    bool plansEmpty() const { return value().plans.hasData() && value().plans.data()->empty(); }
    bool plansFailed() const { return value().plans.hasError(); }
    QString plansErrorText() const;

    // Switches to the cycle at this position of `cycleLabels`.
    Q_INVOKABLE void chooseCycle(int index);
};
