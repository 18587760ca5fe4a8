// What the profile, ticket and invite repositories ask the panel and how they
// read its answers, against an in-process panel stand-in.
#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/invite_repository.h"
#include "api/ticket_repository.h"
#include "api/token_store.h"
#include "api/user_repository.h"

#include "../api/panel_fixture.h"
#include "account_fixture.h"
#include "run_sync.h"

#include <QTest>

using Json = nlohmann::ordered_json;
using namespace AccountFixture;

namespace {

// A panel answer. The status defaults to 200, so tests can put a failure in the body alone.
CannedReply json(const char *body, int status = 200)
{
    return {status, "application/json", QByteArray(body)};
}

// The request body as compact JSON text, for comparison.
QByteArray bodyOf(const RecordedRequest &request)
{
    // Parsing and dumping removes differences in spacing. Since ordered_json keeps members as they
    // were written, the comparisons also fix their order.
    return QByteArray::fromStdString(Json::parse(request.body.toStdString()).dump());
}

} // namespace

class TestAccountRepositories : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_panel;
    // Its client is built with the panel's base URL, so it is created after m_panel and released
    // before it.
    std::unique_ptr<Session> m_session;

private Q_SLOTS:
    // Runs before each test function and each data row, so each starts with an empty request list
    // and the default answer of a new panel.
    void init()
    {
        m_panel = std::make_unique<PanelFixture>();
        QVERIFY(m_panel->listening());
        m_session = std::make_unique<Session>(m_panel->baseUrl());
        // The token is stored directly instead of signing in, which keeps a login request out of
        // the counts below. It is the "tok" in the expected Bearer headers.
        runSync(m_session->tokens.save(QStringLiteral("tok"), QStringLiteral("a@b.example"), QString(), false));
    }

    void cleanup()
    {
        // The session goes first, so its client never outlives the panel it talks to.
        m_session.reset();
        m_panel.reset();
    }

    // The profile is joined from two requests. Here the second one, for the account, answers 500,
    // and the subscription's values must still come back.
    void profileIgnoresAFailingAccountRequest()
    {
        m_panel->setAnswer([](const RecordedRequest &request) {
            if (request.path.endsWith(QLatin1String("getSubscribe")))
                return json(R"({"data":{"email":"sub@x.example","uuid":null,"u":1,"d":2}})");
            return json(R"({"message":"服务器错误"})", 500);
        });
        UserRepository users(m_session->api);
        const UserProfile profile = runSync(users.fetchProfile());
        QCOMPARE(profile.email, QStringLiteral("sub@x.example"));
        // Null in the subscription and nothing from the account leaves an empty uuid, not an
        // error.
        QCOMPARE(profile.uuid, QString());
        QCOMPARE(profile.usedBytes, qint64(3));
        // Exactly two: the failed account request is not repeated. Index 1 below shows that it
        // comes after the subscription request.
        QCOMPARE(m_panel->requests.size(), size_t(2));
        QCOMPARE(m_panel->requests.at(1).path, QStringLiteral("/api/v1/user/info"));
        QCOMPARE(m_panel->requests.at(1).header("authorization"), QByteArray("Bearer tok"));
    }

    void profileTakesAccountValuesAndFailsWithTheSubscription()
    {
        m_panel->setAnswer([](const RecordedRequest &request) {
            // The subscription request succeeds but its data is text. That counts as having no
            // values, so the account supplies the uuid and the expiry.
            if (request.path.endsWith(QLatin1String("getSubscribe")))
                return json(R"({"data":"not an object"})");
            return json(R"({"data":{"email":"info@x.example","uuid":"u-1","expired_at":1741348800}})");
        });
        UserRepository users(m_session->api);
        const UserProfile profile = runSync(users.fetchProfile());
        QCOMPARE(profile.uuid, QStringLiteral("u-1"));
        QCOMPARE(profile.expiredAt, std::optional<qint64>(1741348800));

        // The HTTP status is still 200; the code and message in the body make this a failure. Both
        // requests would now get this answer, but an account failure alone is ignored, so the
        // exception must come from the subscription.
        m_panel->answerWith(json(R"({"code":1001,"message":"订阅不存在"})"));
        try {
            runSync(users.fetchProfile());
            QFAIL("the subscription's failure must reach the caller");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("订阅不存在"));
        }
    }

    void ticketRequests()
    {
        // All three changes share this answer, and data being true is what makes each call return
        // true.
        m_panel->answerWith(json(R"({"data":true})"));
        TicketRepository tickets(m_session->api);
        QVERIFY(runSync(tickets.createTicket(QStringLiteral("主题"), QStringLiteral("描述"))));
        QVERIFY(runSync(tickets.replyTicket(7, QStringLiteral("回复"))));
        QVERIFY(runSync(tickets.closeTicket(7)));
        QCOMPARE(m_panel->requests.size(), size_t(3));
        for (const RecordedRequest &request : m_panel->requests) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
        }
        QCOMPARE(m_panel->requests[0].path, QStringLiteral("/api/v1/user/ticket/save"));
        // The level of 0 is added by the repository; the caller passes only a subject and a
        // message.
        QCOMPARE(bodyOf(m_panel->requests[0]), QByteArray(R"({"subject":"主题","message":"描述","level":0})"));
        QCOMPARE(m_panel->requests[1].path, QStringLiteral("/api/v1/user/ticket/reply"));
        QCOMPARE(bodyOf(m_panel->requests[1]), QByteArray(R"({"id":7,"message":"回复"})"));
        QCOMPARE(m_panel->requests[2].path, QStringLiteral("/api/v1/user/ticket/close"));
        QCOMPARE(bodyOf(m_panel->requests[2]), QByteArray(R"({"id":7})"));
    }

    // Every read and the code generation: method, path, query, token, no body.
    void requestsOnTheWire_data()
    {
        // Selects the case in the switch of requestsOnTheWire, so the numbers in the rows and the
        // case labels must change together.
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::newRow("ticket list") << 0 << QByteArray("GET") << "/api/v1/user/ticket/fetch" << "";
        QTest::newRow("ticket detail") << 1 << QByteArray("GET") << "/api/v1/user/ticket/fetch" << "id=9";
        QTest::newRow("invite data") << 2 << QByteArray("GET") << "/api/v1/user/invite/fetch" << "";
        QTest::newRow("agent statistics") << 3 << QByteArray("GET") << "/api/v1/user/invite/agentStats" << "";
        QTest::newRow("new invite code") << 4 << QByteArray("POST") << "/api/v1/user/invite/save" << "";
    }

    void requestsOnTheWire()
    {
        QFETCH(int, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        // One answer serves every call: the id satisfies the ticket detail, which fails without a
        // ticket, and the code satisfies the code generation. The ticket list reads the object as
        // no tickets.
        m_panel->answerWith(json(R"({"data":{"id":9,"code":"c"}})"));
        TicketRepository tickets(m_session->api);
        InviteRepository invites(m_session->api);
        switch (call) {
        case 0: runSync(tickets.fetchTickets()); break;
        case 1: runSync(tickets.fetchTicketDetail(9)); break;
        case 2: runSync(invites.fetchInvite()); break;
        case 3: runSync(invites.fetchAgentStats()); break;
        case 4: runSync(invites.generateCode()); break;
        }
        // Each row has its own panel, so a count of 1 proves that the call sends nothing besides
        // the request checked here.
        QCOMPARE(m_panel->requests.size(), size_t(1));
        const RecordedRequest &request = m_panel->requests.front();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        QCOMPARE(request.query, query);
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
        QVERIFY(request.body.isEmpty());
    }

    void ticketAnswers()
    {
        TicketRepository tickets(m_session->api);
        m_panel->answerWith(json(R"({"data":{"list":[]}})"));
        QVERIFY(runSync(tickets.fetchTickets()).empty()); // not a list: no tickets

        m_panel->answerWith(json(R"({"data":{"id":9,"subject":"S","message":[{"message":"m","is_me":true}]}})"));
        const TicketItem ticket = runSync(tickets.fetchTicketDetail(9));
        QCOMPARE(ticket.messages.size(), size_t(1));
        QCOMPARE(m_panel->requests.back().path, QStringLiteral("/api/v1/user/ticket/fetch"));
        // The list and the detail share a path; only this query tells them apart.
        QCOMPARE(m_panel->requests.back().query, QStringLiteral("id=9"));

        // The request itself succeeds, but null holds no ticket. The detail call throws its own
        // message instead of returning an empty ticket, while the list call above treats odd data
        // as empty.
        m_panel->answerWith(json(R"({"data":null})"));
        try {
            runSync(tickets.fetchTicketDetail(9));
            QFAIL("an answer without a ticket must fail");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("工单不存在或已被删除"));
            QCOMPARE(e.code(), QStringLiteral("API_ERROR"));
        }
    }

    void inviteRequestsAndAnswers()
    {
        InviteRepository invites(m_session->api);
        // The code arrives as a number and must come out as the text "5".
        m_panel->answerWith(json(R"({"data":{"code":5}})"));
        QCOMPARE(runSync(invites.generateCode()), std::optional<QString>(QStringLiteral("5")));
        // A reference into the recorded requests, read in full before the next call adds another
        // one.
        const RecordedRequest &generate = m_panel->requests.back();
        QCOMPARE(generate.method, QByteArray("POST"));
        QCOMPARE(generate.path, QStringLiteral("/api/v1/user/invite/save"));
        QVERIFY(generate.body.isEmpty());

        // A successful answer without a usable code, be it true or a null member, gives an empty
        // optional and no exception.
        m_panel->answerWith(json(R"({"data":true})"));
        QVERIFY(!runSync(invites.generateCode()));
        m_panel->answerWith(json(R"({"data":{"code":null}})"));
        QVERIFY(!runSync(invites.generateCode()));

        // A list where an object belongs gives the defaults: no code and application required,
        // hence no generation. The same answer stays in place for the agent statistics below,
        // which come out as zero.
        m_panel->answerWith(json(R"({"data":[1,2]})"));
        const InviteData invite = runSync(invites.fetchInvite());
        QVERIFY(!invite.code && invite.affApplyRequired && !invite.canGenerateCode());
        QCOMPARE(m_panel->requests.back().path, QStringLiteral("/api/v1/user/invite/fetch"));
        QCOMPARE(runSync(invites.fetchAgentStats()).agentLevel, qint64(0));
        QCOMPARE(m_panel->requests.back().path, QStringLiteral("/api/v1/user/invite/agentStats"));
        QCOMPARE(m_panel->requests.back().header("authorization"), QByteArray("Bearer tok"));
    }
};

// Creates a core application without a GUI; the requests to the in-process panel need its event
// loop, unlike tests of plain conversions.
QTEST_GUILESS_MAIN(TestAccountRepositories)
#include "tst_account_repositories.moc"
