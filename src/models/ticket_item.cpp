/*
 * Reads support tickets and their messages from the panel's JSON. listFromJson passes each object
 * element to TicketItem::fromJson, which in turn hands the elements of the conversation to
 * TicketMessage::fromJson. Both levels skip elements that are not objects and keep the order of
 * the rest, and both read times through _numberOrNone.
 */
#include "models/ticket_item.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"

#include <limits>

namespace {

using Json = nlohmann::ordered_json;

using LenientJson::member;

} // namespace

std::optional<qint64> TicketItem::_numberOrNone(const Json &value)
{
    return LenientJson::numberToInteger(value);
}

TicketMessage TicketMessage::fromJson(const Json &json)
{
    TicketMessage message;
    message.message = LenientJson::textForm(member(json, "message"));
    const Json &isMe = member(json, "is_me");
    // The type test has to come first, because get<bool>() throws on a value that is not a
    // boolean; a numeric 1 therefore reads as false.
    message.isMe = isMe.is_boolean() && isMe.get<bool>();
    message.createdAt = TicketItem::_numberOrNone(member(json, "created_at"));
    return message;
}

TicketItem TicketItem::fromJson(const Json &json)
{
    TicketItem ticket;
    ticket.id = AgentStats::_asInt(member(json, "id"));
    const Json &subject = member(json, "subject");
    ticket.subject = subject.is_null() ? QStringLiteral("工单") : LenientJson::textForm(subject);
    // Statuses are small codes; anything beyond int is simply unknown.
    const qint64 status = AgentStats::_asInt(member(json, "status"));
    // A plain cast could wrap into a valid code: 4294967297 would become 1, closed. -1 matches
    // none of the known statuses.
    ticket.status = status < std::numeric_limits<int>::min() || status > std::numeric_limits<int>::max() ? -1 : int(status);
    ticket.createdAt = _numberOrNone(member(json, "created_at"));
    const Json &messages = member(json, "message");
    // A ticket's "message" member is the list of messages, while inside a message the same key
    // holds the text. Anything but an array leaves the list empty.
    if (messages.is_array()) {
        for (const Json &element : messages) {
            if (element.is_object())
                ticket.messages.push_back(TicketMessage::fromJson(element));
        }
    }
    return ticket;
}

std::vector<TicketItem> TicketItem::listFromJson(const Json &json)
{
    std::vector<TicketItem> tickets;
    if (!json.is_array())
        return tickets;
    for (const Json &element : json) {
        if (element.is_object())
            tickets.push_back(fromJson(element));
    }
    return tickets;
}
