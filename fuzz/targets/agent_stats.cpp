// The agent statistics answer, as the agent screen reads it.
#include "fuzz_support.h"
#include "models/agent_stats.h"

// Any JSON that is no object is replaced by an empty one, so the model's defaults are checked too:
// every amount must still format to some text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto json = fuzzPanelJson(data, size);
    if (!json)
        return 0;
    const AgentStats stats = AgentStats::fromJson(json->is_object() ? *json : nlohmann::ordered_json::object());
    for (const qint64 cents : {stats.agentCommissionBalance, stats.todayRecharge, stats.monthRecharge, stats.totalRecharge})
        FUZZ_REQUIRE(!AgentStats::yuan(cents).isEmpty());
    return 0;
}
