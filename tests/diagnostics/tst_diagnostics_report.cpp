// The diagnostics report built from a state full of secrets: none of them in
// it, every fact support asks for in it; the error history it reads; the
// ticket form that appends it only when asked.
#include "api/api_client.h"
#include "api/node_repository.h"
#include "api/ticket_repository.h"
#include "api/token_store.h"
#include "api/user_repository.h"
#include "app/diagnostics_controller.h"
#include "app/message_bar.h"
#include "models/server_node.h"
#include "screens/sub/ticket_create_controller.h"
#include "state/app_state.h"
#include "storage/key_value_store.h"
#include "util/error_history.h"

#include "run_sync.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <map>

namespace {

// The secrets the state knows of.
const QString kToken = QStringLiteral("tok_9f8e7d6c5b4a39281706");
const QString kEmail = QStringLiteral("alice.wong@mail.example");
const QString kPassword = QStringLiteral("Hunter2!pw");
const QString kUuid = QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b");
const QString kPublicKey = QStringLiteral("Xp3r5YHnm8m8Vq0dLhQeJkW0rZt2UuB7cN4sD1fGa9E");
const QString kShortId = QStringLiteral("6ba85179e30d4fc2");
const QString kOtherNodeKey = QStringLiteral("pubKeyOfAnotherNode_0123"); // not key-shaped: known only by its field
const QString kShortShortId = QStringLiteral("a1"); // short ids may be this short
// Secrets only their shape gives away (the core or the panel wrote them).
const QString kForeignUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kForeignKey = QStringLiteral("q9CWz8sJXo0HbGv2Lm4N-kRt6Yp_1Ae3Fi5Uc7Od8Sh");
const QString kForeignEmail = QStringLiteral("bob@elsewhere.example");
const QString kSubscriptionToken = QStringLiteral("c0ffee1234abcd5678ef");
const QString kSubscriptionLink = QStringLiteral("https://panel.veyra.example/api/v1/client/subscribe?token=") + kSubscriptionToken;
const QString kJwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl");
const QString kOpaqueBearer = QStringLiteral("opaqueBearer77");
const QString kForeignShortId = QStringLiteral("deadbeef42");

const QString kPanelBaseUrl = QStringLiteral("https://api.veyra.example:8443/panel/v1?token=") + kToken;

class MemoryStore : public KeyValueStore
{
public:
    std::map<QString, QString> values;
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values[key] = value;
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.erase(key);
        co_return;
    }
};

class FixedProfile : public UserRepository
{
public:
    using UserRepository::UserRepository;
    QCoro::Task<UserProfile> fetchProfile() override
    {
        UserProfile profile;
        profile.email = kEmail;
        profile.uuid = kUuid;
        co_return profile;
    }
};

class FixedNodes : public NodeRepository
{
public:
    FixedNodes(ApiClient &client, NodeList nodes) : NodeRepository(client), m_nodes(std::move(nodes)) {}
    QCoro::Task<NodeList> fetchNodes() override { co_return NodeList(m_nodes); }

private:
    NodeList m_nodes;
};

// A running core that wrote its configuration and a subscription link.
class TalkativeCore : public ProxyController
{
public:
    QCoro::Task<ProxyStatus> start(const ServerNode &, QString, std::optional<QString>) override
    {
        ProxyStatus status;
        status.running = true;
        status.startedAt = QDateTime::currentDateTime().addSecs(-3725);
        co_return status;
    }
    QCoro::Task<ProxyStatus> stop() override { co_return ProxyStatus{}; }
    QCoro::Task<ProxyStatus> status() override { co_return ProxyStatus(statusAnswer); }
    ProxyStatus statusAnswer;
    QCoro::Task<CoreReportFacts> describeCore() override
    {
        CoreReportFacts facts;
        facts.version = QStringLiteral("Orlivo-Core 1.8.24 (sim)");
        facts.manifestCheck = QStringLiteral("通过");
        facts.recentOutput = {
            QStringLiteral("[stdout] Xray started"),
            QStringLiteral("[stderr] outbound vless://%1@jp1.veyra.example:443?pbk=%2&sid=%3 failed").arg(kUuid, kPublicKey, kShortId),
            QStringLiteral("[stderr] config: {\"id\": \"%1\", \"publicKey\": \"%2\", \"shortId\": \"%3\"}").arg(kForeignUuid, kForeignKey, kForeignShortId),
            QStringLiteral("[stdout] fetched %1 for %2").arg(kSubscriptionLink, kForeignEmail),
            QStringLiteral("[stdout] Authorization: Bearer %1").arg(kOpaqueBearer),
            QStringLiteral("[stdout] session %1").arg(kJwt),
            QStringLiteral("[stderr] reality: server key %1 unknown, short id mismatch %2").arg(kForeignKey, kShortId),
            QStringLiteral("[stderr] handshake key %1 rejected, retry with %2 and %3").arg(kOtherNodeKey, kPassword, kToken),
            QStringLiteral("[stdout] short ids [%1] ready").arg(kShortShortId),
            QStringLiteral("[stdout] last line of the core"),
        };
        co_return facts;
    }
};

std::shared_ptr<ServerNode> secretNode(int id, const QString &host, const QString &publicKey, const QString &shortId)
{
    auto node = std::make_shared<ServerNode>(ServerNode::fromJson({
        {"id", id},
        {"name", "日本 东京 0" + std::to_string(id)},
        {"host", host.toStdString()},
        {"port", 443},
        {"type", "vless"},
        {"uuid", kUuid.toStdString()},
        {"tls_settings", {{"public_key", publicKey.toStdString()}, {"short_id", shortId.toStdString()}}},
    }));
    return node;
}

// The state full of secrets: a stored login with a remembered password, a
// profile, nodes with REALITY keys, a running core and failures with details.
struct Rig
{
    Rig()
        : store(std::make_shared<MemoryStore>())
        , tokens(store, [] () -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("win:test"); })
        , api(tokens, {QStringLiteral("http://127.0.0.1:9")})
        , users(api)
        , nodes(api, {secretNode(1, QStringLiteral("jp1.veyra.example"), kPublicKey, kShortId),
                      secretNode(2, QStringLiteral("sg1.veyra.example"), kOtherNodeKey, kShortShortId)})
        , tickets(api)
    {
        store->values = {{"auth_data", kToken}, {"email", kEmail}, {"account_password", kPassword},
                         {"remember_password", "1"}, {"panel_base_url", kPanelBaseUrl}};
        runSync(tokens.load());
        AppServices services;
        services.tokenStore = &tokens;
        services.userRepository = &users;
        services.nodeRepository = &nodes;
        services.proxyController = &core;
        services.ticketRepository = &tickets;
        state = std::make_unique<AppState>(services);
        state->setTickInterval(std::chrono::hours(1));
        runSync(state->loadProfile());
        runSync(state->loadNodes());
        state->selectNode(QStringLiteral("1"));
        state->setProxyMode(AppState::kDirectMode); // no reachability probe
        runSync(state->setConnected(true));

        ErrorHistory::instance().clear();
        ErrorHistory::instance().record(QStringLiteral("AUTH_401"), QStringLiteral("登录已过期 ") + kToken,
                                        QDateTime(QDate(2026, 12, 17), QTime(9, 1, 2)));
        ErrorHistory::instance().record(
            QStringLiteral("CORE_EXITED"),
            QStringLiteral("启动代理失败 [CORE_EXITED]：Core exited with code 1\n[stderr] user %1 key %2 (%3)").arg(kUuid, kPublicKey, kEmail),
            QDateTime(QDate(2026, 12, 17), QTime(9, 3, 4)));
    }
    ~Rig() { ErrorHistory::instance().clear(); }

    QString report() { return runSync(DiagnosticsController::report(state.get())); }

    std::shared_ptr<MemoryStore> store;
    TokenStore tokens;
    ApiClient api;
    FixedProfile users;
    FixedNodes nodes;
    TalkativeCore core;
    TicketRepository tickets;
    std::unique_ptr<AppState> state;
};

// Records the message of a created ticket instead of sending it.
class RecordingTickets : public TicketRepository
{
public:
    using TicketRepository::TicketRepository;
    QString message;
    QCoro::Task<bool> createTicket(QString, QString text) override
    {
        message = text;
        co_return true;
    }
};

} // namespace

class TestDiagnosticsReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdsNoSecret_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::newRow("login token") << kToken;
        QTest::newRow("password") << kPassword;
        QTest::newRow("e-mail") << kEmail;
        QTest::newRow("e-mail, other letter case") << kEmail.toUpper();
        QTest::newRow("user UUID") << kUuid;
        QTest::newRow("REALITY public key") << kPublicKey;
        QTest::newRow("short id") << kShortId;
        QTest::newRow("other node's key, known by its field") << kOtherNodeKey;
        QTest::newRow("very short short id, standing alone") << QStringLiteral("[a1]");
        QTest::newRow("UUID the app does not know") << kForeignUuid;
        QTest::newRow("key the app does not know") << kForeignKey;
        QTest::newRow("short id the app does not know") << kForeignShortId;
        QTest::newRow("e-mail the app does not know") << kForeignEmail;
        QTest::newRow("subscription link") << QStringLiteral("/api/v1/client/subscribe");
        QTest::newRow("subscription token") << kSubscriptionToken;
        QTest::newRow("bearer token") << kOpaqueBearer;
        QTest::newRow("JWT") << kJwt;
        QTest::newRow("panel path") << QStringLiteral("/panel/v1");
    }

    void holdsNoSecret()
    {
        QFETCH(QString, secret);
        Rig rig;
        const QString report = rig.report();
        QVERIFY2(!report.contains(secret, Qt::CaseInsensitive), qPrintable(report));
    }

    void holdsTheFacts_data()
    {
        QTest::addColumn<QString>("fact");
        QTest::newRow("client version") << QStringLiteral("客户端版本：") + QString::fromUtf8(VEYRA_CLIENT_VERSION);
        QTest::newRow("build") << QStringLiteral("构建：") + QStringLiteral("开发版，Qt ");
        QTest::newRow("platform") << QStringLiteral("平台：") + QSysInfo::prettyProductName();
        QTest::newRow("renderer") << QStringLiteral("渲染：");
        QTest::newRow("core version") << QStringLiteral("核心版本：Orlivo-Core 1.8.24 (sim)");
        QTest::newRow("manifest check") << QStringLiteral("核心校验：通过");
        QTest::newRow("proxy mode") << QStringLiteral("代理模式：直连模式");
        QTest::newRow("connection state") << QStringLiteral("连接状态：已连接");
        QTest::newRow("running time") << QStringLiteral("运行时长：01:02:0");
        QTest::newRow("panel host, no path or token") << QStringLiteral("面板：api.veyra.example:8443\n");
        QTest::newRow("node country") << QStringLiteral("节点国家/地区：JP（亚洲）");
        QTest::newRow("node host") << QStringLiteral("节点主机：jp1.veyra.example:443");
        QTest::newRow("errors with time and code") << QStringLiteral("最近错误（2 条）：\n  2026-12-17 09:01:02 [AUTH_401] 登录已过期");
        QTest::newRow("second error, detail indented") << QStringLiteral("  2026-12-17 09:03:04 [CORE_EXITED] 启动代理失败 [CORE_EXITED]：Core exited with code 1\n    [stderr] user");
        QTest::newRow("core output heading") << QStringLiteral("核心输出（最近 10 行）：\n  [stdout] Xray started");
        QTest::newRow("core output, host kept") << QStringLiteral("vless://jp1.veyra.example:443/[已隐藏] failed");
        QTest::newRow("core output, last line") << QStringLiteral("  [stdout] last line of the core\n");
    }

    void holdsTheFacts()
    {
        QFETCH(QString, fact);
        Rig rig;
        const QString report = rig.report();
        QVERIFY2(report.contains(fact), qPrintable(report));
    }

    // Copying puts the same report on the clipboard.
    void copyPutsTheReportOnTheClipboard()
    {
        Rig rig;
        QGuiApplication::clipboard()->clear();
        runSync(DiagnosticsController::copyReport(rig.state.get()));
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(QStringLiteral("VeyraVPN 诊断信息\n")), qPrintable(copied));
        QVERIFY(!copied.contains(kToken));
        QCOMPARE(MessageBar::instance()->text(), QStringLiteral("诊断信息已复制"));
    }

    // Only the last ten failures, oldest first; panel failures and the proxy's
    // are recorded where they are raised.
    void errorHistoryKeepsTheLastTen()
    {
        ErrorHistory &history = ErrorHistory::instance();
        history.clear();
        for (int i = 1; i <= 12; ++i)
            history.record(QStringLiteral("E%1").arg(i), QStringLiteral("failure %1").arg(i));
        QCOMPARE(history.entries().size(), 10);
        QCOMPARE(history.entries().first().code, QStringLiteral("E3"));
        QCOMPARE(history.entries().last().code, QStringLiteral("E12"));

        history.clear();
        TokenStore tokens(std::make_shared<MemoryStore>());
        ApiClient unreachable(tokens, {QStringLiteral("http://127.0.0.1:9")});
        AppServices services;
        TalkativeCore core;
        services.proxyController = &core;
        AppState state(services);
        runSync(state.setConnected(true)); // no node: refused before the core is asked
        try {
            runSync(unreachable.get(QStringLiteral("/api/v1/user/info")));
        } catch (...) {
        }
        QCOMPARE(history.entries().size(), 2);
        QCOMPARE(history.entries().at(0).code, QStringLiteral("PROXY_PREFLIGHT"));
        QCOMPARE(history.entries().at(0).message, QStringLiteral("未选择可启动的节点"));
        QCOMPARE(history.entries().at(1).code, QStringLiteral("NETWORK_UNREACHABLE"));

        // A core that ended by itself, found by the next status read.
        Rig rig;
        rig.core.statusAnswer.errorCode = QStringLiteral("CORE_EXITED");
        rig.core.statusAnswer.errorDetail = QStringLiteral("Core exited with code 2");
        runSync(rig.state->syncProxyStatus());
        QCOMPARE(history.entries().last().code, QStringLiteral("CORE_EXITED"));
        QVERIFY2(history.entries().last().message.contains(QStringLiteral("Core exited with code 2")),
                 qPrintable(history.entries().last().message));
        history.clear();
    }

    // The report goes into a new ticket only when the user ticks the box.
    void ticketAppendsTheReportOnlyWhenAsked()
    {
        Rig rig;
        RecordingTickets tickets(rig.api);
        for (const bool attach : {false, true}) {
            TicketCreateController form;
            form.setRepository(&tickets);
            form.setRouter(nullptr);
            form.setState(rig.state.get());
            QVERIFY(!form.attachDiagnostics());
            form.setAttachDiagnostics(attach);
            form.setSubject(QStringLiteral("无法连接"));
            form.setDescription(QStringLiteral("日本节点超时"));
            runSync(form.submitTask());
            if (attach) {
                QVERIFY2(tickets.message.startsWith(QStringLiteral("日本节点超时\n\nVeyraVPN 诊断信息\n")), qPrintable(tickets.message));
                QVERIFY(tickets.message.contains(QStringLiteral("节点主机：jp1.veyra.example:443")));
                QVERIFY(!tickets.message.contains(kUuid));
            } else {
                QCOMPARE(tickets.message, QStringLiteral("日本节点超时"));
            }
        }
    }
};

QTEST_MAIN(TestDiagnosticsReport)
#include "tst_diagnostics_report.moc"
