/*
 * Fetches the tickets, turns them into display rows and reloads when a page opened from the list
 * goes away. loadTask passes each stage to setState, which fills the rows before publishing the
 * flags. The two open methods share one PageLauncher, so only the page opened last is watched, and
 * they differ in whether the page's result decides the reload.
 */
#include "screens/sub/ticket_list_controller.h"

#include "api/ticket_repository.h"
#include "app/app_scope.h"
#include "util/detached.h"
#include "util/format.h"

#include <QPointer>

#include <stdexcept>

TicketListController::TicketListController(QObject *parent)
    : LoadableController(parent)
    , m_rows({"ticketId", "subject", "caption", "status"})
{
    if (AppState *state = AppScope::current())
        m_repository = state->services().ticketRepository;
}

QString TicketListController::caption(const TicketItem &ticket)
{
    QString text = u'#' + QString::number(ticket.id);
    // Without a date the separator is left out too: ticket 12 reads "#12".
    if (const auto date = Format::formatDate(ticket.createdAt))
        text += QStringLiteral(" · ") + *date;
    return text;
}

void TicketListController::startLoad()
{
    Detached::start(loadTask());
}

QCoro::Task<> TicketListController::loadTask()
{
    // Guards against the screen being closed during the fetch; a late result or error is then
    // dropped.
    QPointer<TicketListController> self(this);
    setState(AsyncState<std::vector<TicketItem>>::loading());
    try {
        // A missing repository is thrown into the same handler as a failed request, so the screen
        // shows an error and not an endless spinner.
        if (!m_repository)
            throw std::runtime_error("no ticket repository");
        std::vector<TicketItem> tickets = co_await m_repository->fetchTickets();
        if (!self)
            co_return;
        setState(AsyncState<std::vector<TicketItem>>::withData(std::move(tickets)));
    } catch (...) {
        if (!self)
            co_return;
        setState(AsyncState<std::vector<TicketItem>>::withError(std::current_exception()));
    }
}

void TicketListController::setState(AsyncState<std::vector<TicketItem>> state)
{
    m_tickets = std::move(state);
    QList<QVariantMap> rows;
    // While there is no data the rows stay empty, so a reload clears the old list first. An empty
    // list from the server is data, not an error, and makes isEmpty true.
    if (const auto *tickets = m_tickets.data()) {
        for (const TicketItem &ticket : *tickets) {
            rows.append({{QStringLiteral("ticketId"), ticket.id},
                         {QStringLiteral("subject"), ticket.subject},
                         {QStringLiteral("caption"), caption(ticket)},
                         {QStringLiteral("status"), ticket.status}});
        }
    }
    m_rows.setRows(std::move(rows));
    publish(m_tickets);
}

void TicketListController::openDetail(qint64 ticketId)
{
    QPointer<TicketListController> self(this);
    m_launcher.open(QStringLiteral("/profile/ticket/detail"), {{QStringLiteral("ticketId"), ticketId}},
                    [self](const QVariant &) {
                        // A reply or a close may have changed the ticket's status.
                        if (self)
                            self->load();
                    });
}

void TicketListController::openCreate()
{
    QPointer<TicketListController> self(this);
    m_launcher.open(QStringLiteral("/profile/ticket/create"), {}, [self](const QVariant &result) {
        // An invalid QVariant converts to false, so going back without submitting keeps the list
        // as it is; the form closes with true after creating a ticket.
        if (self && result.toBool())
            self->load();
    });
}
