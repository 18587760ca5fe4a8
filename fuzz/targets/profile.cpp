// The subscription answer, optionally with the account answer: a list of the
// two, or the subscription alone. Non-objects read as empty ones, as the
// repository does.
#include "fuzz_support.h"
#include "models/user_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto json = fuzzPanelJson(data, size);
    if (!json)
        return 0;
    const auto objectOrEmpty = [](const nlohmann::ordered_json &value) {
        return value.is_object() ? value : nlohmann::ordered_json::object();
    };
    const bool pair = json->is_array() && json->size() == 2;
    const UserProfile profile = pair ? UserProfile::fromSubscribeAndInfo(objectOrEmpty((*json)[0]), objectOrEmpty((*json)[1]))
                                     : UserProfile::fromSubscribeAndInfo(objectOrEmpty(*json));
    const double fraction = profile.usedFraction();
    FUZZ_REQUIRE(fraction >= 0 && fraction <= 1);
    FUZZ_REQUIRE(!profile.usedPercent().isEmpty());
    FUZZ_REQUIRE(!profile.totalDisplay().isEmpty());
    FUZZ_REQUIRE(!profile.usedDisplay().isEmpty());
    FUZZ_REQUIRE(!profile.displayName().isEmpty());
    FUZZ_REQUIRE(!profile.expireDisplay().isEmpty());
    return 0;
}
