#include "models/ticket_item.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"

#include <limits>

namespace {

using Json = nlohmann::ordered_json;

const Json &_member(const Json &object, const char *key)
{
    static const Json missing;
    if (!object.is_object())
        return missing;
    const auto it = object.find(key);
    return it == object.end() ? missing : *it;
}

} // namespace

std::optional<qint64> TicketItem::_numberOrNone(const Json &value)
{
    return LenientJson::numberToInteger(value);
}

TicketMessage TicketMessage::fromJson(const Json &json)
{
    TicketMessage message;
    message.message = LenientJson::textForm(_member(json, "message"));
    const Json &isMe = _member(json, "is_me");
    message.isMe = isMe.is_boolean() && isMe.get<bool>();
    message.createdAt = TicketItem::_numberOrNone(_member(json, "created_at"));
    return message;
}

TicketItem TicketItem::fromJson(const Json &json)
{
    TicketItem ticket;
    ticket.id = AgentStats::_asInt(_member(json, "id"));
    const Json &subject = _member(json, "subject");
    ticket.subject = subject.is_null() ? QStringLiteral("工单") : LenientJson::textForm(subject);
    // Statuses are small codes; anything beyond int is simply unknown.
    const qint64 status = AgentStats::_asInt(_member(json, "status"));
    ticket.status = status < std::numeric_limits<int>::min() || status > std::numeric_limits<int>::max() ? -1 : int(status);
    ticket.createdAt = _numberOrNone(_member(json, "created_at"));
    const Json &messages = _member(json, "message");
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
