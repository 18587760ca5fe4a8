/*
 * Lets an account list, open, answer and close its own support tickets, while a timer plays the
 * support staff. Changes go to tickets in the shared AccountStore and are committed before the
 * request is answered. create() and reply() then schedule a canned answer, which is appended after
 * the configured pause. A reply by the user sets the status to 0 and an answer by support sets it
 * to 2; closing sets it to 1, after which replies are refused.
 */
#include "ticket_desk.h"

#include "account_store.h"
#include "sim_clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Compared with the whole trimmed subject in create(), so it has to match the client's text
// exactly.
const QString kAgentApplicationSubject = QStringLiteral("申请成为代理");

const QStringList &cannedAnswers()
{
    static const QStringList answers{
        QStringLiteral("您好，我们已收到您的反馈，技术人员正在处理。如节点无法连接，请先切换其他节点后重新连接。"),
        QStringLiteral("您好，感谢补充信息。我们已为您检查线路，请重启客户端后再试，如仍有问题请继续回复。"),
        QStringLiteral("您好，问题已记录并转交运维同事跟进，处理完成后会第一时间通知您。"),
    };
    return answers;
}

using SimClock::now;

// Builds the fields shared by the list and the detail view. reply_status is not stored but derived
// from the last message: 1 when support wrote it, 0 when the user did or there is none.
QJsonObject summaryJson(const Ticket &ticket)
{
    const bool lastFromSupport = !ticket.messages.isEmpty() && !ticket.messages.last().fromUser;
    return {
        {QStringLiteral("id"), ticket.id},
        {QStringLiteral("user_id"), ticket.userId},
        {QStringLiteral("subject"), ticket.subject},
        {QStringLiteral("level"), ticket.level},
        {QStringLiteral("status"), ticket.status},
        {QStringLiteral("reply_status"), lastFromSupport ? 1 : 0},
        {QStringLiteral("created_at"), ticket.createdAt},
        {QStringLiteral("updated_at"), ticket.updatedAt},
    };
}

// Returns null alike for an unreadable id, an unknown ticket and one that belongs to another
// account, so callers give the same answer and do not reveal that a foreign ticket exists.
Ticket *ownTicket(AccountStore &store, Account &account, const QJsonValue &id)
{
    const auto ticketId = integerMember(id);
    Ticket *ticket = ticketId ? store.ticketById(*ticketId) : nullptr;
    return ticket && ticket->userId == account.id ? ticket : nullptr;
}

} // namespace

TicketDesk::TicketDesk(AccountStore &store, int supportReplyMs, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_supportReplyMs(supportReplyMs)
{
}

ApiReply TicketDesk::fetch(Account &account, const ApiRequest &request) const
{
    if (request.query.hasQueryItem(QStringLiteral("id"))) {
        // The query text converts to a QJsonValue, so ids from the address and from a JSON body
        // pass through the same parsing in ownTicket().
        const QString id = request.query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
        const Ticket *ticket = ownTicket(m_store, account, id);
        if (!ticket)
            return ApiReply::error(400, QStringLiteral("工单不存在"));
        QJsonObject detail = summaryJson(*ticket);
        QJsonArray messages;
        for (const TicketMessage &m : ticket->messages) {
            messages.append(QJsonObject{{QStringLiteral("id"), m.id},
                                        {QStringLiteral("ticket_id"), ticket->id},
                                        {QStringLiteral("is_me"), m.fromUser},
                                        {QStringLiteral("message"), m.text},
                                        {QStringLiteral("created_at"), m.createdAt},
                                        {QStringLiteral("updated_at"), m.createdAt}});
        }
        // In the detail view "message" holds the array of messages, while inside each entry the
        // same name holds its text.
        detail.insert(QStringLiteral("message"), messages);
        return ApiReply::data(detail);
    }

    std::vector<const Ticket *> own;
    for (const Ticket &ticket : m_store.tickets()) {
        if (ticket.userId == account.id)
            own.push_back(&ticket);
    }
    // Puts the most recently updated ticket first. Times are whole seconds, so ties are likely;
    // the stable sort keeps those tickets in the store's order.
    std::stable_sort(own.begin(), own.end(), [](const Ticket *a, const Ticket *b) {
        return a->updatedAt > b->updatedAt;
    });
    QJsonArray list;
    for (const Ticket *ticket : own)
        list.append(summaryJson(*ticket));
    return ApiReply::data(list);
}

ApiReply TicketDesk::create(Account &account, const ApiRequest &request)
{
    const auto body = request.jsonBody();
    if (!body)
        return ApiReply::error(400, QStringLiteral("请求参数格式错误"));
    const QString subject = textMember(body->value(QStringLiteral("subject"))).trimmed();
    const QString message = textMember(body->value(QStringLiteral("message"))).trimmed();
    // Names one field only: when both are empty, the subject is reported.
    if (subject.isEmpty() || message.isEmpty())
        return ApiReply::invalid(QLatin1String(subject.isEmpty() ? "subject" : "message"), QStringLiteral("请填写工单主题和内容"));

    // An agent application (the client files it as a ticket) puts the account
    // under review, so that the invite screen shows the application's progress.
    if (subject == kAgentApplicationSubject && account.affStatus == 0 && account.agentLevel == 0)
        account.affStatus = 1;

    Ticket ticket;
    ticket.userId = account.id;
    ticket.subject = subject;
    // A missing or unreadable level counts as 0, and others are pulled into 0 to 2 instead of
    // being refused: 7 becomes 2 and -1 becomes 0.
    ticket.level = int(std::clamp<qint64>(
        integerMember(body->value(QStringLiteral("level"))).value_or(0), 0, 2));
    // One clock reading serves the ticket and its first message, so their times agree.
    ticket.createdAt = ticket.updatedAt = now();
    ticket.messages.append({m_store.nextMessageId(), true, message, ticket.createdAt});
    // Only the id is kept, because the delayed answer looks the ticket up again when it is due.
    const qint64 id = m_store.addTicket(ticket).id;
    m_store.commit();
    scheduleSupportAnswer(id);
    return ApiReply::data(true);
}

ApiReply TicketDesk::reply(Account &account, const ApiRequest &request)
{
    const auto body = request.jsonBody();
    if (!body)
        return ApiReply::error(400, QStringLiteral("请求参数格式错误"));
    Ticket *ticket = ownTicket(m_store, account, body->value(QStringLiteral("id")));
    if (!ticket)
        return ApiReply::error(400, QStringLiteral("工单不存在"));
    if (ticket->status == 1)
        return ApiReply::error(400, QStringLiteral("工单已关闭，无法回复"));
    const QString message = textMember(body->value(QStringLiteral("message"))).trimmed();
    if (message.isEmpty())
        return ApiReply::invalid(QStringLiteral("message"), QStringLiteral("请输入回复内容"));

    ticket->updatedAt = now();
    // Takes a ticket that support has answered from 2 back to 0. Closed tickets were refused
    // above, so a reply cannot reopen one.
    ticket->status = 0;
    ticket->messages.append({m_store.nextMessageId(), true, message, ticket->updatedAt});
    m_store.commit();
    scheduleSupportAnswer(ticket->id);
    return ApiReply::data(true);
}

ApiReply TicketDesk::close(Account &account, const ApiRequest &request)
{
    const auto body = request.jsonBody();
    if (!body)
        return ApiReply::error(400, QStringLiteral("请求参数格式错误"));
    Ticket *ticket = ownTicket(m_store, account, body->value(QStringLiteral("id")));
    if (!ticket)
        return ApiReply::error(400, QStringLiteral("工单不存在"));
    // Closing a closed ticket succeeds again and merely renews its update time.
    ticket->status = 1;
    ticket->updatedAt = now();
    m_store.commit();
    return ApiReply::data(true);
}

// Each user message starts its own timer, so two messages within the pause bring two answers. The
// desk is the timer's context object, so destroying it cancels the answers still waiting.
void TicketDesk::scheduleSupportAnswer(qint64 ticketId)
{
    QTimer::singleShot(m_supportReplyMs, this, [this, ticketId] {
        Ticket *ticket = m_store.ticketById(ticketId);
        if (!ticket || ticket->status == 1)
            return; // closed meanwhile: support stays silent
        // The number of support messages so far picks the next text. With three texts, counts 0, 1
        // and 2 give the first, second and third, and count 3 starts over because 3 % 3 is 0. The
        // count must be taken before the new answer is appended.
        const auto supportMessages = std::count_if(
            ticket->messages.cbegin(), ticket->messages.cend(),
            [](const TicketMessage &m) { return !m.fromUser; });
        const QString answer = cannedAnswers().at(supportMessages % cannedAnswers().size());
        ticket->updatedAt = now();
        ticket->status = 2;
        ticket->messages.append({m_store.nextMessageId(), false, answer, ticket->updatedAt});
        m_store.commit();
    });
}
