// The payment method list answer, as checkout reads it.
#include "fuzz_support.h"
#include "models/payment_method.h"

// Turns the input into JSON and, when it is a list, requires each object in it to parse into a
// payment method with a non-empty checkout method.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto json = fuzzPanelJson(data, size);
    if (!json || !json->is_array())
        return 0;
    for (const auto &element : *json) {
        if (!element.is_object())
            continue;
        const PaymentMethod method = PaymentMethod::fromJson(element);
        FUZZ_REQUIRE(!method.checkoutMethod().isEmpty());
    }
    return 0;
}
