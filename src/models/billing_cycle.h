#pragma once

#include <QString>
#include <array>
#include <optional>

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

namespace BillingCycles {

// The plan record's price member, also the "period" sent with an order ("month_price").
QString priceKey(BillingCycle cycle);
// The short name of the cycle switch and the order summary ("月付").
QString label(BillingCycle cycle);
// What follows a price ("/月"); empty for one-time purchases.
QString priceSuffix(BillingCycle cycle);
// The cycle at a position of kAllBillingCycles, none outside it.
std::optional<BillingCycle> fromIndex(int index);

} // namespace BillingCycles
