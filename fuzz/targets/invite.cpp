// The invite answer, as the invite screen reads it.
#include "fuzz_support.h"
#include "models/invite_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto json = fuzzPanelJson(data, size);
    if (!json)
        return 0;
    const InviteData invite = InviteData::fromJson(json->is_object() ? *json : nlohmann::ordered_json::object());
    FUZZ_REQUIRE(!invite.commissionBalanceYuan().isEmpty());
    (void)invite.canGenerateCode();
    return 0;
}
