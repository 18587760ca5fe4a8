#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

// One message of a support conversation.
struct TicketMessage
{
    QString message;
    bool isMe = false; // written by the user; anything but JSON true counts as support
    std::optional<qint64> createdAt; // Unix seconds

    static TicketMessage fromJson(const nlohmann::ordered_json &json);
};

// A support ticket; list entries carry no messages unless the panel sends them.
struct TicketItem
{
    qint64 id = 0;
    QString subject;
    int status = 0; // 0 in progress, 1 closed, 2 answered
    std::optional<qint64> createdAt; // Unix seconds
    std::vector<TicketMessage> messages;

    static TicketItem fromJson(const nlohmann::ordered_json &json);
    // The object elements of a list, in order; anything else gives no tickets.
    static std::vector<TicketItem> listFromJson(const nlohmann::ordered_json &json);

    bool isClosed() const { return status == 1; }

    // A JSON number truncated to an integer; anything else, numeric texts
    // included, gives none.
    static std::optional<qint64> _numberOrNone(const nlohmann::ordered_json &value);
};
