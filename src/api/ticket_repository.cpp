/*
 * Reads and changes support tickets with one panel request per call. The reads turn the answer
 * into TicketItem values. The writes ignore the answer's content and return true, so a failure
 * arrives as an exception and never as false. Reloading after a write is left to the caller.
 */
#include "api/ticket_repository.h"

#include "api/api_client.h"
#include "api/api_exception.h"

using Json = nlohmann::ordered_json;

TicketRepository::TicketRepository(ApiClient &apiClient)
    : m_apiClient(apiClient)
{
}

QCoro::Task<std::vector<TicketItem>> TicketRepository::fetchTickets()
{
    const Json data = co_await m_apiClient.get(QStringLiteral("/api/v1/user/ticket/fetch"), true);
    co_return TicketItem::listFromJson(data);
}

QCoro::Task<TicketItem> TicketRepository::fetchTicketDetail(qint64 id)
{
    // The path is the same as for the list; the id in the query asks for a single ticket.
    const Json data = co_await m_apiClient.get(QStringLiteral("/api/v1/user/ticket/fetch?id=") + QString::number(id), true);
    // Stops a list or null here, so fromJson is only given an object.
    if (!data.is_object())
        throw ApiException(QStringLiteral("工单不存在或已被删除"), QStringLiteral("API_ERROR"));
    co_return TicketItem::fromJson(data);
}

QCoro::Task<bool> TicketRepository::createTicket(QString subject, QString message)
{
    // The panel's urgency level is not offered to the user.
    const Json body = {{"subject", subject.toStdString()}, {"message", message.toStdString()}, {"level", 0}};
    co_await m_apiClient.post(QStringLiteral("/api/v1/user/ticket/save"), true, body);
    co_return true;
}

QCoro::Task<bool> TicketRepository::replyTicket(qint64 id, QString message)
{
    const Json body = {{"id", id}, {"message", message.toStdString()}};
    co_await m_apiClient.post(QStringLiteral("/api/v1/user/ticket/reply"), true, body);
    co_return true;
}

QCoro::Task<bool> TicketRepository::closeTicket(qint64 id)
{
    const Json body = {{"id", id}};
    co_await m_apiClient.post(QStringLiteral("/api/v1/user/ticket/close"), true, body);
    co_return true;
}
