// The order list answer, with the amount and labels an order row shows.
#include "fuzz_support.h"
#include "models/order_item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto json = fuzzPanelJson(data, size);
    if (!json || !json->is_array())
        return 0;
    for (const auto &element : *json) {
        if (!element.is_object())
            continue;
        const OrderItem order = OrderItem::fromJson(element);
        FUZZ_REQUIRE(!order.amountYuan().isEmpty());
        FUZZ_REQUIRE(!OrderItem::statusLabel(order.status).isEmpty());
        FUZZ_REQUIRE(!order.periodLabel.isEmpty());
    }
    return 0;
}
