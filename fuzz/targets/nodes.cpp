// The node list answer, and every display value a node row derives from it.
#include "fuzz_support.h"
#include "models/server_node.h"

// Decodes the input as a node list, then calls each node's derived values to catch crashes and
// broken display rules.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto json = fuzzPanelJson(data, size);
    if (!json)
        return 0;
    const auto nodes = ServerNode::listFromData(*json);
    // Only an array may yield nodes; any other JSON must give an empty list.
    FUZZ_REQUIRE(json->is_array() || nodes.empty());
    for (const auto &node : nodes) {
        (void)node->idStr();
        // A node may have no load figure; the range holds only when one exists.
        if (const auto percent = node->effectiveLoadPercent())
            FUZZ_REQUIRE(*percent >= 0 && *percent <= 100);
        FUZZ_REQUIRE(!node->loadBadgeLabel().isEmpty());
        (void)node->loadBadgeText();
        (void)node->renderSignature();
        (void)node->stringValue({"host", "server"});
        (void)node->intValue({"port", "server_port"});
        (void)node->mapValue({"tls_settings", "tlsSettings"});
    }
    if (json->is_object())
        (void)ServerNode::fromJson(*json);
    return 0;
}
