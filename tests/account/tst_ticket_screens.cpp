// The ticket list, form and conversation controllers against the panel
// simulator, without a window: reloads after returning, checks before
// requests, and the confirmation before closing.
#include "app/router.h"
#include "screens/sub/ticket_create_controller.h"
#include "screens/sub/ticket_detail_controller.h"
#include "screens/sub/ticket_list_controller.h"

#include "account_fixture.h"
#include "panel_sim_process.h"
#include "run_sync.h"

#include <QSignalSpy>
#include <QTest>

using namespace AccountFixture;

namespace {

// Builds the expected stack, bottom page first, so one comparison covers both the pages and their
// order.
QStringList routes(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << QString::fromLatin1(name);
    return list;
}

// Takes the first argument of the newest emission. With no emission it gives an empty string, so a
// missing message shows up as a failed comparison instead of a read past the end of the spy.
QString lastMessage(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

QVariant row(const RecordListModel &model, int index, const char *role)
{
    return model.rows().value(index).value(QString::fromLatin1(role));
}

} // namespace

// One simulator process serves the whole class, and each test signs up an account of its own
// through registerFresh(). That is why a test may expect an empty list or take the first ticket as
// its own.
class TestTicketScreens : public QObject
{
    Q_OBJECT

    PanelSimProcess m_sim;

private Q_SLOTS:
    // 600000 ms is ten minutes, far longer than these tests wait for anything. When the simulator
    // does not start, the failed check here makes Qt Test skip the test functions.
    void initTestCase()
    {
        // Support stays silent during a test, so the conversation is what the test wrote.
        QVERIFY2(m_sim.start({QStringLiteral("--quiet"), QStringLiteral("--support-reply-ms"), QStringLiteral("600000")}),
                 qPrintable(m_sim.errorString()));
    }

    void createdTicketReloadsTheList()
    {
        // The order of these locals matters: they are destroyed in reverse, so the controllers go
        // before the router and the repository they were given pointers to, and the session goes
        // last.
        Session session(m_sim.baseUrl());
        session.registerFresh();
        CountingTickets tickets(session.api);
        Router router(nullptr);
        router.pushAndClear(QStringLiteral("/main"));

        TicketListController list;
        list.setRepository(&tickets);
        list.setRouter(&router);
        runSync(list.loadTask());
        QVERIFY(list.hasValue() && list.isEmpty());

        // Back without creating: nothing to reload.
        list.openCreate();
        QCOMPARE(router.stack(), routes({"/main", "/profile/ticket/create"}));
        // A copy taken before the pop; an equal state afterwards means that returning without a
        // new ticket left the list alone.
        const auto before = list.state();
        QVERIFY(router.pop());
        QVERIFY(list.state() == before);

        list.openCreate();
        TicketCreateController form;
        form.setRepository(&tickets);
        form.setRouter(&router);
        QSignalSpy messages(&form, &TicketCreateController::message);
        // Only one field is blank at a time, so each message belongs to its own check: first the
        // subject with a filled description, then the description, where a line break counts as
        // blank too.
        form.setSubject(QStringLiteral("   "));
        form.setDescription(QStringLiteral("说明"));
        runSync(form.submitTask());
        QCOMPARE(lastMessage(messages), QStringLiteral("请填写工单主题"));
        form.setSubject(QStringLiteral(" 无法连接 "));
        form.setDescription(QStringLiteral(" \n "));
        runSync(form.submitTask());
        QCOMPARE(lastMessage(messages), QStringLiteral("请填写问题描述"));
        QCOMPARE(tickets.creates, 0);

        form.setDescription(QStringLiteral("日本节点超时"));
        runSync(form.submitTask());
        QCOMPARE(lastMessage(messages), QStringLiteral("工单已提交"));
        QCOMPARE(router.stack(), routes({"/main"}));
        // submitTask() has already popped the form, but the reload this sets off is not part of
        // that task, so the list is polled until it holds the new ticket.
        QTRY_VERIFY(list.hasValue() && list.tickets()->count() == 1);
        // The subject was typed with a blank at both ends; the stored one has neither.
        QCOMPARE(row(*list.tickets(), 0, "subject").toString(), QStringLiteral("无法连接"));
        QVERIFY(row(*list.tickets(), 0, "caption").toString().startsWith(u'#'));
        QVERIFY(!form.submitting());
    }

    void formLimitsAndPanelRefusal()
    {
        Session session(m_sim.baseUrl());
        session.registerFresh();
        CountingTickets tickets(session.api);
        TicketCreateController form;
        form.setRepository(&tickets);
        form.setRouter(nullptr);
        // Input past the limit is cut rather than refused: 81 characters become 80, and 1200
        // become 1000.
        form.setSubject(QString(81, u'题'));
        QCOMPARE(form.subject().size(), 80);
        form.setDescription(QString(1200, u'x'));
        QCOMPARE(form.description().size(), 1000);

        QSignalSpy messages(&form, &TicketCreateController::message);
        tickets.refuseWith = QStringLiteral("工单提交过于频繁");
        runSync(form.submitTask());
        QCOMPARE(lastMessage(messages), QStringLiteral("工单提交过于频繁"));
        QCOMPARE(form.subject().size(), 80); // the form keeps what was typed
        QVERIFY(!form.submitting());
    }

    void conversationReplyAndClose()
    {
        Session session(m_sim.baseUrl());
        session.registerFresh();
        CountingTickets tickets(session.api);
        runSync(tickets.createTicket(QStringLiteral("速度慢"), QStringLiteral("晚高峰很慢")));
        const qint64 id = runSync(tickets.fetchTickets()).at(0).id;

        Router router(nullptr);
        router.pushAndClear(QStringLiteral("/main"));
        TicketListController list;
        list.setRepository(&tickets);
        list.setRouter(&router);
        runSync(list.loadTask());
        list.openDetail(id);
        QCOMPARE(router.stack(), routes({"/main", "/profile/ticket/detail"}));

        TicketDetailController detail;
        detail.setRepository(&tickets);
        detail.setTicketId(id);
        runSync(detail.loadTask());
        QCOMPARE(detail.subject(), QStringLiteral("速度慢"));
        QCOMPARE(detail.messages()->count(), 1);
        QCOMPARE(row(*detail.messages(), 0, "isMe"), QVariant(true));
        QVERIFY(!detail.closed());

        // A reply of blanks is refused before any request.
        QSignalSpy messages(&detail, &TicketDetailController::message);
        detail.setReply(QStringLiteral("  \n  "));
        runSync(detail.sendReplyTask());
        QCOMPARE(lastMessage(messages), QStringLiteral("请填写回复内容"));
        QCOMPARE(tickets.replies, 0);

        // A refused reply keeps its text.
        tickets.refuseWith = QStringLiteral("工单已关闭，无法回复");
        // The blanks around the text show two things: a failed send keeps them as typed, and the
        // successful one below stores the text without them.
        detail.setReply(QStringLiteral(" 还是很慢 "));
        runSync(detail.sendReplyTask());
        QCOMPARE(lastMessage(messages), QStringLiteral("工单已关闭，无法回复"));
        QCOMPARE(detail.reply(), QStringLiteral(" 还是很慢 "));
        tickets.refuseWith.reset();

        // Sent again without setReply(), so the text kept after the refusal is what goes out.
        // Success empties the field and adds one message, 1 + 1 = 2.
        runSync(detail.sendReplyTask());
        QCOMPARE(detail.reply(), QString());
        QCOMPARE(detail.messages()->count(), 2);
        QCOMPARE(row(*detail.messages(), 1, "message").toString(), QStringLiteral("还是很慢"));
        QVERIFY(!detail.sending());

        // Closing asks first; "取消" sends nothing.
        QSignalSpy asked(&detail, &TicketDetailController::closeConfirmationRequested);
        detail.close();
        QCOMPARE(asked.count(), 1);
        QCOMPARE(tickets.closes, 0);
        // The refusal uses up the pending question, so the confirmation right after it has nothing
        // to confirm.
        detail.answerClose(false);
        detail.answerClose(true); // no question pending: ignored
        // Gives a request started by mistake time to reach the counter before it is read.
        QTest::qWait(50);
        QCOMPARE(tickets.closes, 0);
        QVERIFY(!detail.closed());

        detail.close();
        detail.answerClose(true);
        // The request goes on after answerClose() returns, so its message is polled for; the
        // counter and the flags are read only after that.
        QTRY_COMPARE(lastMessage(messages), QStringLiteral("工单已关闭"));
        QCOMPARE(tickets.closes, 1);
        QVERIFY(detail.closed());
        QVERIFY(!detail.closing());
        detail.close(); // a closed ticket has nothing to close
        // Still 2, one from each of the earlier close() calls: the third raised no question.
        QCOMPARE(asked.count(), 2);

        // Leaving the conversation reloads the list, which shows the new status.
        const auto before = list.state();
        QVERIFY(router.pop());
        // Both halves are needed: a differing state alone could be the reload still under way, and
        // a value alone could be the old one.
        QTRY_VERIFY(!(list.state() == before) && list.hasValue());
        QCOMPARE(row(*list.tickets(), 0, "status"), QVariant(1));
    }

    void missingTicketShowsTheError()
    {
        Session session(m_sim.baseUrl());
        session.registerFresh();
        TicketRepository tickets(session.api);
        TicketDetailController detail;
        detail.setRepository(&tickets);
        detail.setTicketId(999999);
        runSync(detail.loadTask());
        QVERIFY(detail.hasError() && !detail.hasValue());
        QVERIFY(!detail.errorText().isEmpty());
        QCOMPARE(detail.messages()->count(), 0);
    }

    void clearedStackReportsNothing()
    {
        Session session(m_sim.baseUrl());
        session.registerFresh();
        TicketRepository tickets(session.api);
        Router router(nullptr);
        router.pushAndClear(QStringLiteral("/main"));
        TicketListController list;
        list.setRepository(&tickets);
        list.setRouter(&router);
        runSync(list.loadTask());
        list.openDetail(1);
        const auto before = list.state();
        // Unlike pop(), this takes away the list's page together with the detail page above it, so
        // it must not count as a return from the detail.
        router.pushAndClear(QStringLiteral("/login")); // the list's own page is gone too
        QTest::qWait(50);
        QVERIFY(list.state() == before);
    }
};

QTEST_MAIN(TestTicketScreens)
#include "tst_ticket_screens.moc"
