/*
 * Holds the form's text and sends it as a ticket in one coroutine. submit starts submitTask
 * detached; it checks the input, optionally awaits the diagnostics report, awaits the request,
 * then announces success and closes the page through PageLauncher. The submitting flag covers
 * everything after the checks, and failures end as a message with the form's text kept.
 */
#include "screens/sub/ticket_create_controller.h"

#include "api/api_exception.h"
#include "api/ticket_repository.h"
#include "app/app_scope.h"
#include "app/diagnostics_controller.h"
#include "app/router.h"
#include "screens/sub/page_launcher.h"
#include "util/detached.h"

#include <QPointer>

TicketCreateController::TicketCreateController(QObject *parent)
    : QObject(parent)
    , m_router(Router::current())
    , m_state(AppScope::current())
{
    if (m_state)
        m_repository = m_state->services().ticketRepository;
}

void TicketCreateController::setState(AppState *state)
{
    // Replaces only the source of the diagnostics report; the repository taken in the constructor
    // stays.
    m_state = state;
}

void TicketCreateController::setAttachDiagnostics(bool attach)
{
    if (attach == m_attachDiagnostics)
        return;
    m_attachDiagnostics = attach;
    Q_EMIT changed();
}

void TicketCreateController::setSubject(const QString &text)
{
    // Cut before comparing, so that the comparison is with what would be stored. The limit counts
    // UTF-16 units, so an emoji can take two of the 80.
    const QString limited = text.left(kSubjectLimit);
    if (limited == m_subject)
        return;
    m_subject = limited;
    Q_EMIT changed();
}

void TicketCreateController::setDescription(const QString &text)
{
    const QString limited = text.left(kDescriptionLimit);
    if (limited == m_description)
        return;
    m_description = limited;
    Q_EMIT changed();
}

void TicketCreateController::submit()
{
    Detached::start(submitTask());
}

QCoro::Task<> TicketCreateController::submitTask()
{
    // A second submit during a running one ends here, which keeps a double tap from creating two
    // tickets.
    if (m_submitting)
        co_return;
    // Trimmed copies are taken before the first await, so typing during the request doesn't change
    // what is sent, and text of blanks only counts as empty.
    const QString subject = m_subject.trimmed();
    const QString text = m_description.trimmed();
    if (subject.isEmpty()) {
        Q_EMIT message(QStringLiteral("请填写工单主题"));
        co_return;
    }
    if (text.isEmpty()) {
        Q_EMIT message(QStringLiteral("请填写问题描述"));
        co_return;
    }
    if (!m_repository) {
        Q_EMIT message(QStringLiteral("提交失败，请稍后再试"));
        co_return;
    }
    // The page may be destroyed while the coroutine waits; after each await this pointer is
    // checked before any member is used.
    QPointer<TicketCreateController> self(this);
    setSubmitting(true);
    try {
        QString body = text;
        if (m_attachDiagnostics) {
            const QString report = co_await DiagnosticsController::report(m_state);
            if (!self)
                co_return;
            // The report is added after the length limit was applied, so the body can be longer
            // than kDescriptionLimit.
            if (!report.isEmpty())
                body += QStringLiteral("\n\n") + report;
        }
        co_await m_repository->createTicket(subject, body);
        if (self) {
            Q_EMIT message(QStringLiteral("工单已提交"));
            Q_EMIT submitted();
            PageLauncher::closeTop(m_router, true);
        }
    } catch (const ApiException &e) {
        if (self)
            Q_EMIT message(e.message());
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("提交失败，请稍后再试"));
    }
    // Reached after success and after both kinds of failure, so the form can't stay locked while
    // it exists.
    if (self)
        setSubmitting(false);
}

void TicketCreateController::setSubmitting(bool submitting)
{
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    Q_EMIT changed();
}
