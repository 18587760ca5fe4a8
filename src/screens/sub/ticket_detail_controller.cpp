/*
 * Runs three coroutines on one ticket: loading, replying and closing. Their results reach the view
 * through setDetail, which replaces the state, rebuilds the message rows and then publishes the
 * flags. Reply and close exclude each other through busy, and each awaits loadTask after its
 * request so that the view shows what the server now holds. Closing first passes through a
 * question answered by answerClose.
 */
#include "screens/sub/ticket_detail_controller.h"

#include "api/api_exception.h"
#include "api/ticket_repository.h"
#include "app/app_scope.h"
#include "util/detached.h"
#include "util/format.h"

#include <QPointer>

#include <stdexcept>

TicketDetailController::TicketDetailController(QObject *parent)
    : LoadableController(parent)
    , m_messages({"message", "isMe", "date"})
{
    if (AppState *state = AppScope::current())
        m_repository = state->services().ticketRepository;
}

void TicketDetailController::setTicketId(qint64 id)
{
    if (id == m_ticketId)
        return;
    m_ticketId = id;
    Q_EMIT ticketIdChanged();
}

QString TicketDetailController::subject() const
{
    return m_detail.data() ? m_detail.data()->subject : QString();
}

int TicketDetailController::status() const
{
    // 0 is returned without a ticket, but is also the number TicketStatus labels as in progress,
    // so hasValue tells the two apart.
    return m_detail.data() ? m_detail.data()->status : 0;
}

bool TicketDetailController::closed() const
{
    return m_detail.data() && m_detail.data()->isClosed();
}

void TicketDetailController::setReply(const QString &text)
{
    const QString limited = text.left(kReplyLimit);
    if (limited == m_reply)
        return;
    m_reply = limited;
    Q_EMIT changed();
}

void TicketDetailController::startLoad()
{
    Detached::start(loadTask());
}

QCoro::Task<> TicketDetailController::loadTask()
{
    // The controller may be gone when the request returns, so both the success and the error path
    // check this pointer before calling setDetail.
    QPointer<TicketDetailController> self(this);
    setDetail(AsyncState<TicketItem>::loading());
    try {
        if (!m_repository)
            throw std::runtime_error("no ticket repository");
        TicketItem ticket = co_await m_repository->fetchTicketDetail(m_ticketId);
        if (!self)
            co_return;
        setDetail(AsyncState<TicketItem>::withData(std::move(ticket)));
    } catch (...) {
        // Failures are stored as state and not thrown on, so a caller awaiting this task doesn't
        // see a failed reload as its own failure.
        if (!self)
            co_return;
        setDetail(AsyncState<TicketItem>::withError(std::current_exception()));
    }
}

void TicketDetailController::setDetail(AsyncState<TicketItem> detail)
{
    m_detail = std::move(detail);
    QList<QVariantMap> rows;
    if (const TicketItem *ticket = m_detail.data()) {
        for (const TicketMessage &message : ticket->messages) {
            rows.append({{QStringLiteral("message"), message.message},
                         {QStringLiteral("isMe"), message.isMe},
                         {QStringLiteral("date"), Format::formatDateTime(message.createdAt).value_or(QString())}});
        }
    }
    // Rows are replaced before the flags are published, so a handler of loadStateChanged finds the
    // matching messages. Without data the list is emptied.
    m_messages.setRows(std::move(rows));
    publish(m_detail);
}

void TicketDetailController::sendReply()
{
    Detached::start(sendReplyTask());
}

QCoro::Task<> TicketDetailController::sendReplyTask()
{
    // Busy covers closing too, so no reply starts while the ticket is being closed.
    if (busy())
        co_return;
    const QString text = m_reply.trimmed();
    if (text.isEmpty()) {
        Q_EMIT message(QStringLiteral("请填写回复内容"));
        co_return;
    }
    QPointer<TicketDetailController> self(this);
    setSending(true);
    try {
        if (!m_repository)
            throw std::runtime_error("no ticket repository");
        co_await m_repository->replyTicket(m_ticketId, text);
        if (!self)
            co_return;
        // Cleared only once the reply was accepted; after a failure the user's text is still there
        // to send again.
        m_reply.clear();
        Q_EMIT changed();
        // Sending stays true during this reload, which keeps further replies and a close out until
        // it ends.
        co_await loadTask();
    } catch (const ApiException &e) {
        if (self)
            Q_EMIT message(e.message());
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("回复失败，请稍后再试"));
    }
    if (self)
        setSending(false);
}

void TicketDetailController::close()
{
    if (busy() || closed())
        return;
    // Set before the signal, since a handler may call answerClose at once and would otherwise be
    // ignored.
    m_confirmPending = true;
    Q_EMIT closeConfirmationRequested();
}

void TicketDetailController::answerClose(bool yes)
{
    if (!m_confirmPending)
        return;
    // One question takes one answer: a second yes finds nothing pending and starts no request.
    m_confirmPending = false;
    if (yes)
        Detached::start(closeTask());
}

QCoro::Task<> TicketDetailController::closeTask()
{
    // Checked again because a reply may have been started while the question was open.
    if (busy())
        co_return;
    QPointer<TicketDetailController> self(this);
    setClosing(true);
    try {
        if (!m_repository)
            throw std::runtime_error("no ticket repository");
        co_await m_repository->closeTicket(m_ticketId);
        if (!self)
            co_return;
        co_await loadTask();
        // Reports the close itself, so it is sent even if the reload before it ended in an error
        // state.
        if (self)
            Q_EMIT message(QStringLiteral("工单已关闭"));
    } catch (const ApiException &e) {
        if (self)
            Q_EMIT message(e.message());
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("关闭失败，请稍后再试"));
    }
    if (self)
        setClosing(false);
}

void TicketDetailController::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    Q_EMIT changed();
}

void TicketDetailController::setClosing(bool closing)
{
    if (m_closing == closing)
        return;
    m_closing = closing;
    Q_EMIT changed();
}
