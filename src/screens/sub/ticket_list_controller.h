#pragma once

#include "models/ticket_item.h"
#include "screens/sub/loadable_controller.h"
#include "screens/sub/page_launcher.h"
#include "screens/sub/record_list_model.h"
#include "state/async_state.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <vector>

class Router;
class TicketRepository;

// The ticket list: loads the account's tickets, opens a ticket or the form for
// a new one, and reloads when the opened page comes back with a change.
class TicketListController : public LoadableController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RecordListModel *tickets READ tickets CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY loadStateChanged)

public:
    // Rows: ticketId, subject, caption ("#12 · 2025-03-07"), status.
    explicit TicketListController(QObject *parent = nullptr);

    // For tests: the repository and router (defaults: the application's).
    void setRepository(TicketRepository *repository) { m_repository = repository; }
    void setRouter(Router *router) { m_launcher.setRouter(router); }

    RecordListModel *tickets() { return &m_rows; }
    bool isEmpty() const { return m_tickets.data() && m_tickets.data()->empty(); }
    const AsyncState<std::vector<TicketItem>> &state() const { return m_tickets; }

    QCoro::Task<> loadTask();
    // The ticket's conversation as a page of its own; the list reloads when it closes.
    Q_INVOKABLE void openDetail(qint64 ticketId);
    // The new-ticket form; the list reloads when it reports a created ticket.
    Q_INVOKABLE void openCreate();

    // "#" and the id, and " · " with the date when there is one.
    static QString caption(const TicketItem &ticket);

protected:
    void startLoad() override;

private:
    void setState(AsyncState<std::vector<TicketItem>> state);

    TicketRepository *m_repository = nullptr;
    AsyncState<std::vector<TicketItem>> m_tickets = AsyncState<std::vector<TicketItem>>::loading();
    RecordListModel m_rows;
    PageLauncher m_launcher;
};
