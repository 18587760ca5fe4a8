// The invite and agent controllers against the panel simulator: copying,
// generating only when eligible, the agent application and the navigation
// between the two screens.
#include "app/router.h"
#include "screens/sub/agent_controller.h"
#include "screens/sub/invite_controller.h"

#include "account_fixture.h"
#include "panel_sim_process.h"
#include "run_sync.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace AccountFixture;

namespace {

// With no signal recorded it returns an empty string, so a comparison fails with a readable
// difference instead of calling last() on an empty list.
QString lastMessage(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

// A code but no link to share.
class CodeWithoutLink : public InviteRepository
{
public:
    using InviteRepository::InviteRepository;
    // The link is set but empty, which is not the same as an unset optional. shareLink() has to
    // treat it as nothing to share.
    QCoro::Task<InviteData> fetchInvite() override
    {
        InviteData data;
        data.code = QStringLiteral("AB12CD");
        data.defaultInviteUrl = QString();
        co_return data;
    }
};

} // namespace

// One simulator process serves all tests, so accounts and tickets created in one remain for the
// next. A test that changes an account registers a fresh one; the demo account is just read.
class TestInviteScreens : public QObject
{
    Q_OBJECT

    PanelSimProcess m_sim;

private Q_SLOTS:
    void initTestCase()
    {
        // If the process does not start, this failure in initTestCase() keeps the tests below from
        // running at all.
        QVERIFY2(m_sim.start({QStringLiteral("--quiet")}), qPrintable(m_sim.errorString()));
    }

    void copiesCodeAndLink()
    {
        Session session(m_sim.baseUrl());
        session.signIn(kDemoEmail, kDemoPassword);
        InviteRepository invites(session.api);
        // Declared before the controller, which keeps a pointer to it, so the controller is
        // destroyed first.
        InviteController invite;
        invite.setRepository(&invites);
        QSignalSpy messages(&invite, &InviteController::message);
        runSync(invite.loadTask());
        QVERIFY(invite.hasCode());
        // With a code, codeText() is the code itself; without one it is the placeholder that
        // generatesOnlyWhenEligible() checks.
        QCOMPARE(invite.codeText(), invite.code());
        QCOMPARE(invite.commissionBalanceText(), QStringLiteral("¥12.34"));

        invite.copyCode();
        QCOMPARE(QGuiApplication::clipboard()->text(), invite.code());
        QCOMPARE(lastMessage(messages), QStringLiteral("已复制邀请码"));

        invite.shareLink();
        const QString link = QGuiApplication::clipboard()->text();
        QCOMPARE(link, invite.state().data()->defaultInviteUrl.value_or(QString()));
        // This also rules out that both sides of the comparison above are empty: the link has to
        // lead to this simulator and carry the user's own code.
        QVERIFY(link.startsWith(m_sim.baseUrl()) && link.contains(invite.code()));
        QCOMPARE(lastMessage(messages), QStringLiteral("已复制邀请链接"));
    }

    void emptyLinkLeavesTheClipboard()
    {
        Session session{QString()};
        CodeWithoutLink invites(session.api);
        InviteController invite;
        invite.setRepository(&invites);
        QSignalSpy messages(&invite, &InviteController::message);
        runSync(invite.loadTask());
        // A known text in the clipboard makes it visible that shareLink() wrote nothing, not even
        // an empty string.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        invite.shareLink();
        QCOMPARE(lastMessage(messages), QStringLiteral("暂无可分享链接"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void generatesOnlyWhenEligible()
    {
        Session session(m_sim.baseUrl());
        // A fresh account has neither a code nor the right to make one, which is the starting
        // point of the steps below. The email is kept so that the account can be changed later.
        const QString email = session.registerFresh();
        // The counters tell a request that was never sent from one that was sent and refused.
        CountingInvites invites(session.api);
        CountingTickets tickets(session.api);
        Router router(nullptr);
        router.pushAndClear(QStringLiteral("/main"));

        InviteController invite;
        invite.setRepository(&invites);
        invite.setRouter(&router);
        runSync(invite.loadTask());
        QVERIFY(!invite.hasCode() && !invite.canGenerate());
        QCOMPARE(invite.codeText(), QStringLiteral("尚未生成"));
        QCOMPARE(invite.commissionBalanceText(), QStringLiteral("¥0.00"));
        QCOMPARE(invite.applyHint(), QStringLiteral("开通推广资格后即可生成专属邀请码与链接"));
        QCOMPARE(invite.applyLabel(), QStringLiteral("去成为代理"));
        // Called directly, without the button that a screen could disable, so the controller
        // itself has to refuse. The count of 0 shows that it stopped before the repository.
        runSync(invite.generateTask());
        QCOMPARE(invites.generates, 0);

        // Invite → agent goes on top; the application is a ticket.
        invite.openAgent();
        // The stack is listed from the bottom. The invite page is not in it because this test
        // never pushed it; openAgent() adds its page on top of what is there.
        QCOMPARE(router.stack(), (QStringList{QStringLiteral("/main"), QStringLiteral("/profile/agent")}));
        AgentController agent;
        agent.setRepositories(&invites, &tickets);
        agent.setRouter(&router);
        QSignalSpy agentMessages(&agent, &AgentController::message);
        runSync(agent.loadTask());
        QVERIFY(!agent.isAgent());
        QCOMPARE(agent.headerText(), QStringLiteral("推广赚取佣金，邀请会员注册订阅"));
        runSync(agent.applyTask());
        QCOMPARE(lastMessage(agentMessages), QStringLiteral("申请已通过工单提交，请等待管理员审核授权"));
        QVERIFY(!agent.applying());
        // Read back from the simulator, so this proves that the ticket was really filed and filed
        // once, not just that a success message was shown.
        const std::vector<TicketItem> filed = runSync(tickets.fetchTickets());
        QCOMPARE(filed.size(), size_t(1));
        QCOMPARE(filed[0].subject, QStringLiteral("申请成为代理"));
        const TicketItem detail = runSync(tickets.fetchTicketDetail(filed[0].id));
        QCOMPARE(detail.messages.at(0).message, AgentController::kApplyMessage);

        // Under review: still no code, the card says so.
        runSync(invite.loadTask());
        // The same controller changes its text after a reload: the pending application comes from
        // the panel's answer, not from anything the agent controller passed on.
        QCOMPARE(invite.applyHint(), QStringLiteral("推广申请审核中，通过后即可生成专属邀请码与链接"));
        QCOMPARE(invite.applyLabel(), QStringLiteral("查看申请进度"));
        QVERIFY(!invite.canGenerate());

        // Admitted by the operator: a code can be made, and the reload brings it.
        const nlohmann::ordered_json admitted = runSync(session.api.post(
            QStringLiteral("/__admin/accounts"), false,
            nlohmann::ordered_json{{"email", email.toStdString()}, {"aff_status", 2}}));
        // A reply without the field gives the default 0 and fails here, before the later steps
        // could fail in a less obvious place.
        QCOMPARE(admitted.value("aff_status", 0), 2);
        // The controller judges by the data it loaded last, so the new status has no effect until
        // this reload.
        runSync(invite.loadTask());
        QVERIFY(invite.canGenerate() && !invite.hasCode());
        // Created after the reload, so the count starts at zero and covers generateTask() alone.
        QSignalSpy generating(&invite, &InviteController::generatingChanged);
        runSync(invite.generateTask());
        QCOMPARE(invites.generates, 1);
        // No loadTask() was called in between: generateTask() fetches the new code itself.
        QVERIFY(invite.hasCode());
        QCOMPARE(generating.count(), 2); // on, then off
        QVERIFY(!invite.generating());
        runSync(invite.generateTask()); // with a code there is nothing to generate
        QCOMPARE(invites.generates, 1);
    }

    void agentFiguresAndWayBack()
    {
        Session session(m_sim.baseUrl());
        session.signIn(kDemoEmail, kDemoPassword);
        InviteRepository invites(session.api);
        TicketRepository tickets(session.api);
        Router router(nullptr);
        router.pushAndClear(QStringLiteral("/main"));
        router.push(QStringLiteral("/profile/agent"));

        AgentController agent;
        agent.setRepositories(&invites, &tickets);
        agent.setRouter(&router);
        runSync(agent.loadTask());
        QVERIFY(agent.isAgent());
        QCOMPARE(agent.headerText(), QStringLiteral("当前等级：普通代理 · 40%"));
        // Every box, in grid order: the demo agent's figures from the panel.
        QStringList boxes;
        // Label and value are joined into one string per box, so a single comparison covers the
        // number of boxes, their order and their contents.
        for (const QVariant &box : agent.statBoxes())
            boxes << box.toMap().value(QStringLiteral("label")).toString() + u'=' + box.toMap().value(QStringLiteral("value")).toString();
        QCOMPARE(boxes, (QStringList{"今日邀请=2 人", "今日充值=¥39.80", "本月人数=11 人", "本月充值=¥258.70",
                                     "累计人数=37 人", "累计充值=¥963.40"}));
        QCOMPARE(agent.commissionText(), QStringLiteral("¥86.50"));
        QVERIFY(agent.rulesText().startsWith(QStringLiteral("代理分成等级\n\n普通代理")));

        // Agent → invite replaces the agent screen.
        agent.openInvite();
        // The stack was /main, /profile/agent and keeps its depth of two: going back from the
        // invite page leads to /main, not to the agent page.
        QCOMPARE(router.stack(), (QStringList{QStringLiteral("/main"), QStringLiteral("/profile/invite")}));
    }

    void agentLevels_data()
    {
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QString>("text");
        // Zero and below give no text. Level 1 is the ordinary agent with 40%, and 2 is senior
        // with 50%, as is a higher level such as 3, so an unknown higher level still gets a label.
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("negative") << qint64(-1) << "";
        QTest::newRow("ordinary") << qint64(1) << "普通代理 · 40%";
        QTest::newRow("senior") << qint64(2) << "高级代理 · 50%";
        QTest::newRow("above senior") << qint64(3) << "高级代理 · 50%";
    }

    void agentLevels()
    {
        QFETCH(qint64, level);
        QTEST(AgentController::levelText(level), "text");
    }

    void failedApplicationShowsThePanelMessage()
    {
        Session session(m_sim.baseUrl());
        session.registerFresh();
        InviteRepository invites(session.api);
        CountingTickets tickets(session.api);
        // The repository refuses with this text, and the user has to see exactly that reason
        // instead of a general failure message. No router is set, as this path does not navigate.
        tickets.refuseWith = QStringLiteral("今日工单数量已达上限");
        AgentController agent;
        agent.setRepositories(&invites, &tickets);
        QSignalSpy messages(&agent, &AgentController::message);
        runSync(agent.applyTask());
        QCOMPARE(lastMessage(messages), QStringLiteral("今日工单数量已达上限"));
        // The flag has to fall after a failure too, or the application would look as if it were
        // still being sent.
        QVERIFY(!agent.applying());
    }
};

QTEST_MAIN(TestInviteScreens)
#include "tst_invite_screens.moc"
