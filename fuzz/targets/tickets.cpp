// The ticket list answer, and a ticket's detail answer with its messages.
#include "fuzz_support.h"
#include "models/ticket_item.h"

// Reads the same JSON in two ways: as a list, where anything but an array must give no tickets,
// and, if it is an object, as one ticket with its messages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto json = fuzzPanelJson(data, size);
    if (!json)
        return 0;
    const auto tickets = TicketItem::listFromJson(*json);
    FUZZ_REQUIRE(json->is_array() || tickets.empty());
    for (const TicketItem &ticket : tickets)
        (void)ticket.isClosed();
    if (json->is_object()) {
        const TicketItem detail = TicketItem::fromJson(*json);
        for (const TicketMessage &message : detail.messages)
            (void)message.message.size();
    }
    return 0;
}
