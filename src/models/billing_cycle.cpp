/*
 * Maps each billing cycle to its fixed texts through one constant table, and a list position back
 * to a cycle. The three text functions share textsOf, which uses the enumerator's value as the row
 * number.
 */
#include "models/billing_cycle.h"

namespace {

struct CycleText
{
    const char *priceKey;
    const char16_t *label;
    const char16_t *suffix;
};

// Indexed by the enumeration's value.
constexpr std::array<CycleText, 10> kCycleTexts = {{
    {"day_price", u"日付", u"/日"},
    {"week_price", u"周付", u"/周"},
    {"month_price", u"月付", u"/月"},
    {"quarter_price", u"季付", u"/季"},
    {"half_year_price", u"半年", u"/半年"},
    {"year_price", u"年付", u"/年"},
    {"two_year_price", u"双年", u"/双年"},
    {"three_year_price", u"三年", u"/三年"},
    {"onetime_price", u"一次性", u""},
    {"reset_price", u"重置包", u"/次"},
}};

const CycleText &textsOf(BillingCycle cycle)
{
    // Table rows and enumerators must stay in the same order: monthly has value 2 and so reads the
    // third row.
    return kCycleTexts[static_cast<size_t>(cycle)];
}

} // namespace

namespace BillingCycles {

QString priceKey(BillingCycle cycle)
{
    return QString::fromLatin1(textsOf(cycle).priceKey);
}

QString label(BillingCycle cycle)
{
    return QString::fromUtf16(textsOf(cycle).label);
}

QString priceSuffix(BillingCycle cycle)
{
    return QString::fromUtf16(textsOf(cycle).suffix);
}

std::optional<BillingCycle> fromIndex(int index)
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= int(kAllBillingCycles.size()))
        return std::nullopt;
    return kAllBillingCycles[size_t(index)];
}

} // namespace BillingCycles
