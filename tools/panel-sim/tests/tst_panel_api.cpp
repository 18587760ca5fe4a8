// Accounts, the token check, profile data, nodes, tickets and invites, through
// HTTP against a running simulator.
#include "panel_sim_process.h"
#include "sim_client.h"

#include <QDateTime>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

namespace {

QString uniqueEmail()
{
    return QStringLiteral("user-%1@mail.example").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The port a client reads: "server_port" (number or text), else "port".
quint16 nodePort(const QJsonObject &node)
{
    // A missing value or text that is not a number gives 0, which the code below treats as not
    // given.
    const auto read = [](const QJsonValue &v) {
        return v.isString() ? v.toString().toInt() : v.toInt();
    };
    // With server_port "8443" and port 443 the result is 8443. With server_port absent or 0 it is
    // 443.
    const int serverPort = read(node.value(QStringLiteral("server_port")));
    return quint16(serverPort != 0 ? serverPort : read(node.value(QStringLiteral("port"))));
}

} // namespace

// All tests share one simulator, started once in initTestCase(), so accounts, tickets and codes
// made by one test are still there for the next. Tests that need an empty history register a fresh
// account, and inviteProgramme() compares the demo account's counts with values read beforehand.
// Qt Test fills the table from a slot ending in _data and then calls the slot of the same name
// once per row.
class TestPanelApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void login_data();
    void login();
    void registration_data();
    void registration();
    void tokenCheck_data();
    void tokenCheck();
    void profileAndAppConfig();
    void nodeRecords();
    void nodeEndpointsAcceptOrRefuse();
    void ticketConversation();
    void inviteProgramme();
    void agentApplicationAndAdmission();

private:
    SimResponse checkLogin(const QString &token);

    // Ends the child process in its destructor, so no cleanup slot is needed.
    PanelSimProcess m_sim;
};

// When this check fails, Qt Test skips the test functions, so none of them runs with an empty base
// URL. The support delay of 100 ms keeps ticketConversation() far below its own limit of 10
// seconds per answer.
void TestPanelApi::initTestCase()
{
    // The domain in its plain wording; tst_panel_style covers the realistic one.
    QVERIFY2(m_sim.start({QStringLiteral("--quiet"), QStringLiteral("--style"), QStringLiteral("clean"),
                          QStringLiteral("--support-reply-ms"), QStringLiteral("100")}),
             qPrintable(m_sim.errorString()));
}

// Uses a client of its own, so the caller's client keeps the token it has. The status is returned
// unchecked because callers compare it themselves.
SimResponse TestPanelApi::checkLogin(const QString &token)
{
    SimClient client(m_sim.baseUrl());
    client.setToken(token);
    return client.get(QStringLiteral("/api/v1/user/checkLogin"));
}

// The message column is compared only for rows that expect an error, so successful rows leave it
// empty.
void TestPanelApi::login_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const auto credentials = [](const QString &email, const QString &password) {
        return json({{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    };
    QTest::newRow("demo account") << credentials(kDemoEmail, kDemoPassword) << 200 << QString();
    QTest::newRow("e-mail in other letter case")
        << credentials(QStringLiteral("Demo@Veyra.Example"), kDemoPassword) << 200 << QString();
    // A wrong password and an unknown address must give the same status and text, so the answer
    // does not tell which of the two was wrong.
    QTest::newRow("wrong password") << credentials(kDemoEmail, QStringLiteral("veyra-demo-2025"))
                                    << 400 << QStringLiteral("邮箱或密码错误");
    QTest::newRow("unknown e-mail") << credentials(QStringLiteral("nobody@mail.example"), kDemoPassword)
                                    << 400 << QStringLiteral("邮箱或密码错误");
    // Valid JSON with a field missing is answered with 422, while the next row's body cannot be
    // parsed at all and gets 400.
    QTest::newRow("missing password") << json({{QStringLiteral("email"), kDemoEmail}}) << 422
                                      << QStringLiteral("请输入邮箱和密码");
    QTest::newRow("body not JSON") << QByteArray("email=demo") << 400
                                   << QStringLiteral("请求参数格式错误");
}

void TestPanelApi::login()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, message);

    SimClient client(m_sim.baseUrl());
    // Sent through postRaw() because one row holds a body that is not JSON, which post() could not
    // produce.
    const SimResponse response = client.postRaw(QStringLiteral("/api/v1/passport/auth/login"), body);
    QCOMPARE(response.status, status);
    // Error answers repeat the HTTP status in the "code" member of the body. The early return
    // keeps the token checks below for successful rows.
    if (status != 200) {
        QCOMPARE(response.json().value(QStringLiteral("code")).toInt(), status);
        QCOMPARE(response.message(), message);
        return;
    }
    const QJsonObject data = response.data().toObject();
    QCOMPARE(data.value(QStringLiteral("email")).toString(), kDemoEmail);
    const QString token = data.value(QStringLiteral("auth_data")).toString();
    QVERIFY(!token.isEmpty());
    // Uses the token in a second request, as a token that merely is not empty could still be
    // unknown to the simulator.
    const SimResponse check = checkLogin(token);
    QCOMPARE(check.status, 200);
    QCOMPARE(check.data().toObject().value(QStringLiteral("is_login")), QJsonValue(true));
}

void TestPanelApi::registration_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("inviteCode"); // "<demo>": the demo account's code
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // "eight888" has exactly 8 characters, the shortest password accepted. "seven77" below has 7
    // and must be refused, so the two rows pin the limit from both sides.
    QTest::newRow("new account") << uniqueEmail() << "eight888" << QString() << 200 << QString();
    QTest::newRow("with an invite code") << uniqueEmail() << "password-1" << "<demo>" << 200 << QString();
    QTest::newRow("password of 7") << uniqueEmail() << "seven77" << QString() << 422
                                   << QStringLiteral("密码长度至少为 8 位");
    QTest::newRow("not an e-mail") << "demo.veyra.example" << "password-1" << QString() << 422
                                   << QStringLiteral("邮箱格式不正确");
    // The address differs from the demo account's only in letter case and must still count as
    // taken.
    QTest::newRow("e-mail taken, other case") << "DEMO@veyra.example" << "password-1" << QString()
                                              << 400 << QStringLiteral("该邮箱已被注册");
    QTest::newRow("unknown invite code") << uniqueEmail() << "password-1" << "NOPE0000" << 400
                                         << QStringLiteral("邀请码无效");
}

void TestPanelApi::registration()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, inviteCode);
    QFETCH(int, status);
    QFETCH(QString, message);

    SimClient client(m_sim.baseUrl());
    // The marker from the table is replaced by a real code of the demo account. QFETCH made a
    // local variable, so assigning to it leaves the row unchanged.
    if (inviteCode == QLatin1String("<demo>")) {
        SimClient demo(m_sim.baseUrl());
        QVERIFY(!demo.login(kDemoEmail, kDemoPassword).isEmpty());
        const QJsonArray codes = demo.get(QStringLiteral("/api/v1/user/invite/fetch"))
                                     .data()[QStringLiteral("codes")].toArray();
        QVERIFY(!codes.isEmpty());
        inviteCode = codes.first()[QStringLiteral("code")].toString();
    }
    QJsonObject body{{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("device_id"), QStringLiteral("dev:0123456789abcdef0123456789abcdef")}};
    // The key is left out instead of being sent empty, so rows without a code cover a request that
    // has no invite_code at all.
    if (!inviteCode.isEmpty())
        body.insert(QStringLiteral("invite_code"), inviteCode);

    const SimResponse response = client.post(QStringLiteral("/api/v1/passport/auth/register"), body);
    QCOMPARE(response.status, status);
    if (status != 200) {
        QCOMPARE(response.message(), message);
        return;
    }
    // Registration signs in at once; the new account has an identity but no plan.
    const QString token = response.data()[QStringLiteral("auth_data")].toString();
    QVERIFY(!token.isEmpty());
    QCOMPARE(checkLogin(token).status, 200);
    client.setToken(token);
    const QJsonObject subscription = client.get(QStringLiteral("/api/v1/user/getSubscribe")).data().toObject();
    QVERIFY(!subscription.value(QStringLiteral("uuid")).toString().isEmpty());
    // isNull() holds only for an explicit JSON null. A missing plan_id would be undefined and fail
    // here.
    QVERIFY(subscription.value(QStringLiteral("plan_id")).isNull());
    // A separate client signs in with the same credentials, which shows that the account can be
    // used again and not only through the token handed out at registration.
    QVERIFY(!SimClient(m_sim.baseUrl()).login(email, password).isEmpty());
}

void TestPanelApi::tokenCheck_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("needsToken");

    const QByteArray get("GET"), post("POST");
    // Each entry holds the verb, the path and whether a token is required. The path also serves as
    // the row name, and its query keeps the two ticket/fetch rows apart. A new endpoint is covered
    // by this test only once it is listed here.
    const struct { QByteArray verb; const char *path; bool token; } endpoints[] = {
        {post, "/api/v1/passport/auth/login", false},
        {post, "/api/v1/passport/auth/register", false},
        {get, "/api/v1/client/app/getVersion", false},
        {get, "/api/v1/user/checkLogin", true},
        {get, "/api/v1/user/getSubscribe", true},
        {get, "/api/v1/user/info", true},
        {get, "/api/v1/user/server/nodes", true},
        {get, "/api/v1/user/plan/fetch", true},
        {post, "/api/v1/user/order/save", true},
        {post, "/api/v1/user/order/checkout?trade_no=1&method=balance", true},
        {get, "/api/v1/user/order/fetch", true},
        {get, "/api/v1/user/order/getPaymentMethod", true},
        {post, "/api/v1/user/order/cancel?trade_no=1", true},
        {get, "/api/v1/user/ticket/fetch", true},
        {get, "/api/v1/user/ticket/fetch?id=1", true},
        {post, "/api/v1/user/ticket/save", true},
        {post, "/api/v1/user/ticket/reply", true},
        {post, "/api/v1/user/ticket/close", true},
        {get, "/api/v1/user/invite/fetch", true},
        {post, "/api/v1/user/invite/save", true},
        {get, "/api/v1/user/invite/agentStats", true},
    };
    for (const auto &e : endpoints)
        QTest::newRow(e.path) << e.verb << QString::fromLatin1(e.path) << e.token;
}

// The requests carry no body, so a protected endpoint has to check the token before its
// parameters: order/save with nothing to save must still answer 403 and not complain about missing
// fields.
void TestPanelApi::tokenCheck()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(bool, needsToken);

    // Covers both ways to be signed out. With the empty token SimClient sends no Authorization
    // header, and with the other it sends a token that was never issued. The expected answer is
    // the same.
    for (const QString &token : {QString(), QStringLiteral("0123456789abcdef")}) {
        SimClient client(m_sim.baseUrl());
        client.setToken(token);
        const SimResponse response = client.send(verb, path);
        if (needsToken) {
            QCOMPARE(response.status, 403);
            QCOMPARE(response.message(), QStringLiteral("未登录或登录已过期"));
        } else {
            // An open endpoint may still reject the empty body with some other error. Only 403, or
            // status 0 for no HTTP answer at all, counts as a failure, and the body is printed to
            // show why.
            QVERIFY2(response.status != 403 && response.status != 0, response.body.constData());
        }
    }
}

void TestPanelApi::profileAndAppConfig()
{
    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    const QJsonObject s = client.get(QStringLiteral("/api/v1/user/getSubscribe")).data().toObject();
    QCOMPARE(s.value(QStringLiteral("email")).toString(), kDemoEmail);
    // fromString() gives a null UUID for malformed text, so this checks the format and not only
    // that the field is present.
    QVERIFY(QUuid::fromString(s.value(QStringLiteral("uuid")).toString()).isNull() == false);
    // toInteger() gives 0 for null or a missing field, so an account without a plan fails here
    // too.
    QCOMPARE(s.value(QStringLiteral("plan_id")).toInteger(), 2);
    QVERIFY(!s.value(QStringLiteral("plan"))[QStringLiteral("name")].toString().isEmpty());
    // The sum of both counters has to lie above zero and below transfer_enable, which means the
    // demo account shows an allowance that is partly used.
    const qint64 used = s.value(QStringLiteral("u")).toInteger() + s.value(QStringLiteral("d")).toInteger();
    QVERIFY(used > 0);
    QVERIFY(s.value(QStringLiteral("transfer_enable")).toInteger() > used);
    QVERIFY(s.value(QStringLiteral("expired_at")).toInteger() > now);

    const QJsonObject info = client.get(QStringLiteral("/api/v1/user/info")).data().toObject();
    // Both endpoints describe the same account and must agree. Two missing fields would also
    // compare equal, but the checks above have shown that they are present in s.
    QCOMPARE(info.value(QStringLiteral("uuid")), s.value(QStringLiteral("uuid")));
    QCOMPARE(info.value(QStringLiteral("expired_at")), s.value(QStringLiteral("expired_at")));
    // Enough to pay the cheapest monthly plan by balance.
    QVERIFY(info.value(QStringLiteral("balance")).toInteger() >= 990);

    // The client configuration needs no token and links to pages that exist.
    SimClient anonymous(m_sim.baseUrl());
    const QJsonObject config = anonymous.get(QStringLiteral("/api/v1/client/app/getVersion")).data().toObject();
    QVERIFY(!config.value(QStringLiteral("windows_version")).toString().isEmpty());
    for (const char *key : {"windows_download_url", "ad_link_url"}) {
        const QString url = config.value(QLatin1String(key)).toString();
        // The slash matters: with a base URL ending in port 4000, a link to port 40001 would
        // otherwise pass as a match.
        QVERIFY2(url.startsWith(m_sim.baseUrl() + QLatin1Char('/')), qPrintable(url));
        // SimClient puts the base URL in front of each path, so it is cut off here first.
        const SimResponse page = anonymous.get(url.mid(m_sim.baseUrl().size()));
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
    }
}

// Goes through the node list once, checking each node by itself and collecting which kinds occur.
// The mix is judged after the loop, so the order of the nodes does not matter.
void TestPanelApi::nodeRecords()
{
    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());
    const QJsonArray nodes = client.get(QStringLiteral("/api/v1/user/server/nodes")).data().toArray();
    QVERIFY(nodes.size() >= 12 && nodes.size() <= 30);

    int vless = 0, other = 0;
    QSet<QString> metricForms;
    bool chineseName = false, misleadingName = false;
    for (const QJsonValue &value : nodes) {
        const QJsonObject node = value.toObject();
        const QString name = node.value(QStringLiteral("name")).toString();
        QVERIFY2(QHostAddress(node.value(QStringLiteral("host")).toString())
                     .isInSubnet(QHostAddress(QStringLiteral("127.0.0.0")), 8),
                 qPrintable(name));
        QVERIFY2(nodePort(node) > 0, qPrintable(name));
        // Both flags stay set once a node has matched, so one name with a Chinese character and
        // one with "russia" in any letter case are enough. It may be the same node.
        chineseName |= name.contains(QRegularExpression(QStringLiteral("\\p{Han}")));
        misleadingName |= name.contains(QStringLiteral("russia"), Qt::CaseInsensitive);

        if (node.value(QStringLiteral("type")).toString() == QLatin1String("vless")) {
            ++vless;
            // The settings come in two spellings, tlsSettings or tls_settings, and the key inside
            // as publicKey or public_key. The object and the key are looked up separately, and
            // tlsSettings is used when both objects exist.
            const QJsonObject security = node.contains(QStringLiteral("tlsSettings"))
                ? node.value(QStringLiteral("tlsSettings")).toObject()
                : node.value(QStringLiteral("tls_settings")).toObject();
            QCOMPARE(security.value(QStringLiteral("security")).toString(), QStringLiteral("reality"));
            QVERIFY2(!security.value(QStringLiteral("publicKey")).toString().isEmpty()
                         || !security.value(QStringLiteral("public_key")).toString().isEmpty(),
                     qPrintable(name));
        } else {
            ++other;
        }

        bool anyMetric = false;
        // Any one of these fields keeps a node out of the "none" group. metrics_updated_at has no
        // form of its own, so a node with only that field adds nothing to the set.
        for (const char *key : {"load_percent", "load_score", "health", "core_alive", "metrics_updated_at"}) {
            if (node.contains(QLatin1String(key)))
                anyMetric = true;
        }
        if (!anyMetric)
            metricForms << QStringLiteral("none");
        // The checks are independent, so one node can add several forms: load_percent together
        // with health "Healthy" adds both "percent" and "healthy".
        if (node.contains(QStringLiteral("load_percent")))
            metricForms << QStringLiteral("percent");
        if (node.contains(QStringLiteral("load_score")))
            metricForms << QStringLiteral("score");
        if (node.contains(QStringLiteral("health")))
            metricForms << node.value(QStringLiteral("health")).toString().toLower();
        // Compared with an explicit false, because toBool() would also turn a missing core_alive
        // into false and count that node as dead.
        if (node.value(QStringLiteral("core_alive")) == QJsonValue(false))
            metricForms << QStringLiteral("core dead");
    }
    // Asks for a strict majority. With 13 nodes the division gives 6, so at least 7 must be vless.
    QVERIFY(vless > nodes.size() / 2);
    QVERIFY(other >= 1);
    QVERIFY(chineseName);
    QVERIFY(misleadingName);
    const QSet<QString> expectedForms{QStringLiteral("none"), QStringLiteral("percent"),
                                      QStringLiteral("score"), QStringLiteral("healthy"),
                                      QStringLiteral("stale"), QStringLiteral("unhealthy"),
                                      QStringLiteral("core dead")};
    // The sets must be equal. A form that no node shows fails the test, and so does an unexpected
    // health word, since those are added above just as they arrive.
    QCOMPARE(metricForms, expectedForms);
}

// Opens a real connection to each listed node and compares the outcome with its is_online field.
void TestPanelApi::nodeEndpointsAcceptOrRefuse()
{
    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());
    const QJsonArray nodes = client.get(QStringLiteral("/api/v1/user/server/nodes")).data().toArray();
    int accepting = 0, refusing = 0;
    for (const QJsonValue &value : nodes) {
        const QJsonObject node = value.toObject();
        const QString name = node.value(QStringLiteral("name")).toString();
        // Only the number 1 means online. toInt() gives 0 for a missing field or a JSON true, and
        // such a node is then expected to refuse.
        const bool online = node.value(QStringLiteral("is_online")).toInt() == 1;
        QTcpSocket socket;
        socket.connectToHost(node.value(QStringLiteral("host")).toString(), nodePort(node));
        // Waits without needing an event loop, for at most 5 seconds per node.
        const bool connected = socket.waitForConnected(5000);
        if (online) {
            QVERIFY2(connected, qPrintable(name + QStringLiteral(": ") + socket.errorString()));
            ++accepting;
        } else {
            QVERIFY2(!connected, qPrintable(name));
            // The port has to refuse actively. A timeout or an unreachable network would also
            // leave connected false, but would be a different kind of offline node.
            QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
            ++refusing;
        }
    }
    // These minimums make sure that both branches above really ran. Together they come to 12, the
    // smallest list nodeRecords() accepts.
    QVERIFY(accepting >= 10);
    QVERIFY(refusing >= 2);
}

// Follows one ticket through its life. The status is 2 after support's answer, 0 after the user's
// reply and 1 once closed, while the number of messages grows from 1 to 4. The account is new, so
// the list must hold exactly this one ticket.
void TestPanelApi::ticketConversation()
{
    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.registerFresh(QStringLiteral("tickets")).isEmpty());
    const auto ticketList = [&] {
        return client.get(QStringLiteral("/api/v1/user/ticket/fetch")).data().toArray();
    };
    const auto detail = [&](qint64 id) {
        return client.get(QStringLiteral("/api/v1/user/ticket/fetch?id=%1").arg(id)).data().toObject();
    };
    // Each call sends a new request, so qWaitFor() can use it for polling. A failed request counts
    // as 0 messages and simply leads to another try.
    const auto messageCount = [&](qint64 id) {
        return detail(id).value(QStringLiteral("message")).toArray().size();
    };

    QCOMPARE(client.post(QStringLiteral("/api/v1/user/ticket/save"),
                         QJsonObject{{QStringLiteral("subject"), QStringLiteral("无法连接")},
                                     {QStringLiteral("message"), QStringLiteral("所有节点都超时")},
                                     {QStringLiteral("level"), 0}})
                 .data(),
             QJsonValue(true));
    // Saving answers with a bare true, so the id of the new ticket has to be read from the list.
    const QJsonArray tickets = ticketList();
    QCOMPARE(tickets.size(), 1);
    const qint64 id = tickets.first()[QStringLiteral("id")].toInteger();
    QCOMPARE(tickets.first()[QStringLiteral("subject")].toString(), QStringLiteral("无法连接"));

    // Support answers a moment later.
    QVERIFY(QTest::qWaitFor([&] { return messageCount(id) == 2; }, 10000));
    // Fetched once more, because the polling above kept only the number of messages.
    QJsonObject ticket = detail(id);
    QCOMPARE(ticket.value(QStringLiteral("status")).toInt(), 2);
    const QJsonArray messages = ticket.value(QStringLiteral("message")).toArray();
    QCOMPARE(messages.at(0)[QStringLiteral("is_me")], QJsonValue(true));
    QCOMPARE(messages.at(0)[QStringLiteral("message")].toString(), QStringLiteral("所有节点都超时"));
    QCOMPARE(messages.at(1)[QStringLiteral("is_me")], QJsonValue(false));
    QVERIFY(!messages.at(1)[QStringLiteral("message")].toString().isEmpty());

    QCOMPARE(client.post(QStringLiteral("/api/v1/user/ticket/reply"),
                         QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("message"), QStringLiteral("还是不行")}})
                 .data(),
             QJsonValue(true));
    // This has to come straight after the reply, as support's next answer is due about 100 ms
    // later and can change the status again.
    QCOMPARE(detail(id).value(QStringLiteral("status")).toInt(), 0);
    // Two messages from the user and two from support. Waiting for the fourth also means that no
    // answer is outstanding when the ticket is closed.
    QVERIFY(QTest::qWaitFor([&] { return messageCount(id) == 4; }, 10000));

    QCOMPARE(client.post(QStringLiteral("/api/v1/user/ticket/close"), QJsonObject{{QStringLiteral("id"), id}}).data(),
             QJsonValue(true));
    QCOMPARE(detail(id).value(QStringLiteral("status")).toInt(), 1);
    const SimResponse lateReply = client.post(
        QStringLiteral("/api/v1/user/ticket/reply"),
        QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("message"), QStringLiteral("?")}});
    QCOMPARE(lateReply.status, 400);
    QCOMPARE(lateReply.message(), QStringLiteral("工单已关闭，无法回复"));

    // Other accounts see neither the list entry nor the detail.
    SimClient stranger(m_sim.baseUrl());
    QVERIFY(!stranger.registerFresh(QStringLiteral("stranger")).isEmpty());
    QVERIFY(stranger.get(QStringLiteral("/api/v1/user/ticket/fetch")).data().toArray().isEmpty());
    // The ticket exists, so the refusal here depends on who owns it and not on a wrong id.
    QCOMPARE(stranger.get(QStringLiteral("/api/v1/user/ticket/fetch?id=%1").arg(id)).status, 400);
}

void TestPanelApi::inviteProgramme()
{
    SimClient demo(m_sim.baseUrl());
    QVERIFY(!demo.login(kDemoEmail, kDemoPassword).isEmpty());
    // Takes the client as a parameter because it is used for the demo account and later for the
    // new one.
    const auto invites = [&](SimClient &client) {
        return client.get(QStringLiteral("/api/v1/user/invite/fetch")).data().toObject();
    };
    const auto totalInvites = [&] {
        return demo.get(QStringLiteral("/api/v1/user/invite/agentStats"))
            .data()[QStringLiteral("total_invites")].toInteger();
    };

    // Read before a code is made, so the check below can ask for exactly one more, whatever the
    // account started with.
    const QJsonObject before = invites(demo);
    QCOMPARE(before[QStringLiteral("stat")][QStringLiteral("aff_status")].toInt(), 2);
    QVERIFY(before[QStringLiteral("stat")][QStringLiteral("default_invite_url")].toString()
                .startsWith(m_sim.baseUrl()));
    const QString code = demo.post(QStringLiteral("/api/v1/user/invite/save")).data()[QStringLiteral("code")].toString();
    QVERIFY(!code.isEmpty());
    const QJsonArray codes = invites(demo)[QStringLiteral("codes")].toArray();
    QCOMPARE(codes.size(), before[QStringLiteral("codes")].toArray().size() + 1);
    // New codes go to the end of the list, so the first code, which registration() uses, stays the
    // same.
    QCOMPARE(codes.last()[QStringLiteral("code")].toString(), code);

    const QJsonObject stats = demo.get(QStringLiteral("/api/v1/user/invite/agentStats")).data().toObject();
    QCOMPARE(stats.value(QStringLiteral("agent_level")).toInt(), 1);
    for (const char *key : {"agent_commission_balance", "today_invites", "month_invites", "total_invites",
                            "today_recharge", "month_recharge", "total_recharge"}) {
        // isDouble() holds for any JSON number. A missing key or a number sent as text fails, and
        // the key is printed as the reason.
        QVERIFY2(stats.value(QLatin1String(key)).isDouble(), key);
    }

    // Registering with the new code counts as the demo account's invite.
    const qint64 invitedBefore = totalInvites();
    SimClient invited(m_sim.baseUrl());
    QCOMPARE(invited.post(QStringLiteral("/api/v1/passport/auth/register"),
                          QJsonObject{{QStringLiteral("email"), uniqueEmail()},
                                      {QStringLiteral("password"), QStringLiteral("password-1")},
                                      {QStringLiteral("invite_code"), code},
                                      {QStringLiteral("device_id"), QStringLiteral("dev:x")}})
                 .status,
             200);
    QCOMPARE(totalInvites(), invitedBefore + 1);

    // A new account has not been admitted to the programme and cannot make codes.
    SimClient fresh(m_sim.baseUrl());
    QVERIFY(!fresh.registerFresh(QStringLiteral("invites")).isEmpty());
    const QJsonObject freshData = invites(fresh);
    QVERIFY(freshData[QStringLiteral("codes")].toArray().isEmpty());
    QCOMPARE(freshData[QStringLiteral("stat")][QStringLiteral("aff_apply_required")], QJsonValue(true));
    QCOMPARE(freshData[QStringLiteral("stat")][QStringLiteral("aff_status")].toInt(), 0);
    const SimResponse refused = fresh.post(QStringLiteral("/api/v1/user/invite/save"));
    QCOMPARE(refused.status, 400);
    // Only the presence of a text is required here, so its wording can change without breaking the
    // test.
    QVERIFY(!refused.message().isEmpty());
}

// Takes one account through the values of aff_status: 0 when new, 1 after the application ticket
// and 2 after the operator's call. Making a code is tried at 1 and at 2, and must succeed only at
// 2. inviteProgramme() covers the refusal at 0.
void TestPanelApi::agentApplicationAndAdmission()
{
    SimClient fresh(m_sim.baseUrl());
    QVERIFY(!fresh.registerFresh(QStringLiteral("agent")).isEmpty());
    // Asks the simulator again on each call, so every check sees the current state and not an
    // earlier copy.
    const auto stat = [&] {
        return fresh.get(QStringLiteral("/api/v1/user/invite/fetch")).data()[QStringLiteral("stat")].toObject();
    };

    // An ordinary ticket changes nothing; the application puts the account under review.
    const auto file = [&](const QString &subject) {
        return fresh.post(QStringLiteral("/api/v1/user/ticket/save"),
                          QJsonObject{{QStringLiteral("subject"), subject},
                                      {QStringLiteral("message"), QStringLiteral("text")},
                                      {QStringLiteral("level"), 0}}).status;
    };
    // Both tickets have the same message and level, so only the subject can be what turns the
    // second one into an application.
    QCOMPARE(file(QStringLiteral("节点问题")), 200);
    QCOMPARE(stat().value(QStringLiteral("aff_status")).toInt(), 0);
    QCOMPARE(file(QStringLiteral("申请成为代理")), 200);
    QCOMPARE(stat().value(QStringLiteral("aff_status")).toInt(), 1);
    // Having applied is not enough: while the application is pending, making a code is refused
    // just as for a new account.
    QCOMPARE(fresh.post(QStringLiteral("/api/v1/user/invite/save")).status, 400);

    // The operator admits it: codes can be made.
    SimClient admin(m_sim.baseUrl());
    // registerFresh() returns only the token, so the generated address is read back from the
    // profile.
    const QString email = fresh.get(QStringLiteral("/api/v1/user/info")).data()[QStringLiteral("email")].toString();
    // The address is sent in upper case to show that the account is found regardless of letter
    // case.
    const SimResponse admitted = admin.post(QStringLiteral("/__admin/accounts"),
                                            QJsonObject{{QStringLiteral("email"), email.toUpper()},
                                                        {QStringLiteral("aff_status"), 2}});
    QCOMPARE(admitted.status, 200);
    QCOMPARE(admitted.data()[QStringLiteral("aff_status")].toInt(), 2);
    // The request named only aff_status, so the agent level must still be 0.
    QCOMPARE(admitted.data()[QStringLiteral("agent_level")].toInt(), 0);
    QCOMPARE(fresh.post(QStringLiteral("/api/v1/user/invite/save")).status, 200);

    // The account exists, so the 422 is about the value: 10 is not an accepted agent level. The
    // next check sends an address that no account has and expects 404 instead.
    QCOMPARE(admin.post(QStringLiteral("/__admin/accounts"),
                        QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("agent_level"), 10}}).status,
             422);
    QCOMPARE(admin.post(QStringLiteral("/__admin/accounts"),
                        QJsonObject{{QStringLiteral("email"), QStringLiteral("nobody@mail.example")}}).status,
             404);
}

// Creates a QCoreApplication, which gives the network classes their event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestPanelApi)
#include "tst_panel_api.moc"
