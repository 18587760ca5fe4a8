#pragma once

#include <QString>
#include <array>

// Billing periods in their display order; the order is used wherever cycles are listed.
enum class BillingCycle {
    daily,
    weekly,
    monthly,
    quarterly,
    halfYearly,
    yearly,
    biennial,
    triennial,
    onetime,
    reset,
};

inline constexpr std::array<BillingCycle, 10> kAllBillingCycles = {
    BillingCycle::daily,     BillingCycle::weekly,   BillingCycle::monthly, BillingCycle::quarterly,
    BillingCycle::halfYearly, BillingCycle::yearly,  BillingCycle::biennial, BillingCycle::triennial,
    BillingCycle::onetime,   BillingCycle::reset,
};
