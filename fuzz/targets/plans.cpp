// The plan list answer, with every price and feature line a plan card shows.
#include "fuzz_support.h"
#include "models/billing_cycle.h"
#include "models/plan.h"

// Parses each object of a JSON list into a plan, which must have one to four feature lines and a
// non-empty price for each billing cycle.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto json = fuzzPanelJson(data, size);
    if (!json || !json->is_array())
        return 0;
    int position = 0;
    for (const auto &element : *json) {
        if (element.is_object()) {
            const Plan plan = Plan::fromApi(element, position);
            FUZZ_REQUIRE(!plan.features.isEmpty() && plan.features.size() <= 4);
            for (int index = 0;; ++index) {
                const auto cycle = BillingCycles::fromIndex(index);
                if (!cycle)
                    break;
                FUZZ_REQUIRE(!plan.priceYuanFor(*cycle).isEmpty());
                (void)plan.availableFor(*cycle);
            }
        }
        // Skipped elements count too, so position is the index in the whole list, not among the
        // plans.
        ++position;
    }
    return 0;
}
