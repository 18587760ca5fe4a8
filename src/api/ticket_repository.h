#pragma once

#include "models/ticket_item.h"

#include <QCoroTask>
#include <QString>

#include <vector>

class ApiClient;

// Support tickets. Keeps no cache: every call asks the panel. The client must
// outlive it. Virtual so that tests can stand in for the panel.
class TicketRepository
{
public:
    explicit TicketRepository(ApiClient &apiClient);
    virtual ~TicketRepository() = default;

    // The account's tickets in the panel's order; an answer that is not a list gives none.
    virtual QCoro::Task<std::vector<TicketItem>> fetchTickets();
    // One ticket with its messages; fails with "工单不存在或已被删除" when the
    // panel answers anything but an object.
    virtual QCoro::Task<TicketItem> fetchTicketDetail(qint64 id);
    virtual QCoro::Task<bool> createTicket(QString subject, QString message);
    virtual QCoro::Task<bool> replyTicket(qint64 id, QString message);
    virtual QCoro::Task<bool> closeTicket(qint64 id);

private:
    ApiClient &m_apiClient;
};
