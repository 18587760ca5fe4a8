#include "api/api_client.h"
#include "api/auth_repository.h"
#include "api/node_repository.h"
#include "api/token_store.h"
#include "models/server_node.h"
#include "platform/tun_privilege.h"
#include "state/app_state.h"
#include "storage/key_value_store.h"
#include "storage/storage_error.h"
#include "util/detached.h"
#include "theme/theme_preferences.h"

#include "run_sync.h"

#include <QCoroSignal>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <map>

using namespace std::chrono_literals;

namespace {

// Opens once; everything waiting on it then goes on.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool open = false;
    void release()
    {
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// Fixed values; logs every key read, and can fail every read.
class LoggingStore : public KeyValueStore
{
public:
    explicit LoggingStore(QStringList &log) : m_log(log) {}
    std::map<QString, QString> values;
    std::optional<StorageError::Kind> failReads;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        m_log << key;
        if (failReads)
            throw StorageError(*failReads, "read failed");
        const auto found = values.find(key);
        co_return found == values.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }

private:
    QStringList &m_log;
};

class FixedNodes : public NodeRepository
{
public:
    FixedNodes(ApiClient &client, NodeList nodes) : NodeRepository(client), m_nodes(std::move(nodes)) {}
    QCoro::Task<NodeList> fetchNodes() override { co_return NodeList(m_nodes); }

private:
    NodeList m_nodes;
};

// Records calls; answers with `next`, throws `failure` on a start, and can hold
// or fail its status reads.
class FakeController : public ProxyController
{
public:
    int starts = 0;
    int stops = 0;
    int statusReads = 0;
    ProxyStatus next;
    std::optional<ProxyException> failure;
    bool statusFails = false;
    Gate *statusGate = nullptr;
    std::function<void()> onStatus;

    QCoro::Task<ProxyStatus> start(const ServerNode &, QString, std::optional<QString>) override
    {
        ++starts;
        if (failure)
            throw *failure;
        co_return ProxyStatus(next);
    }
    QCoro::Task<ProxyStatus> stop() override
    {
        ++stops;
        co_return ProxyStatus(next);
    }
    QCoro::Task<ProxyStatus> status() override
    {
        ++statusReads;
        if (onStatus)
            onStatus();
        if (statusGate && !statusGate->open)
            co_await qCoro(statusGate, &Gate::opened);
        if (statusFails)
            throw std::runtime_error("status unavailable");
        co_return ProxyStatus(next);
    }
};

ProxyStatus runningStatus()
{
    ProxyStatus status;
    status.running = true;
    status.startedAt = QDateTime::currentDateTime();
    return status;
}

std::shared_ptr<ServerNode> loopbackNode(int id, quint16 port)
{
    auto node = std::make_shared<ServerNode>();
    node->id = id;
    node->name = QStringLiteral("节点 %1").arg(id);
    node->host = QStringLiteral("127.0.0.1");
    node->port = port;
    node->type = QStringLiteral("vless");
    return node;
}

quint16 refusingPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

// The state over a logging store, the real login and theme services, fixed
// nodes and a fake controller. The ticker is slow unless a test speeds it up.
struct Rig
{
    explicit Rig(NodeList list)
        : store(std::make_shared<LoggingStore>(log))
        , tokens(store)
        , api(tokens, {QStringLiteral("http://127.0.0.1:9")})
        , auth(api, tokens)
        , theme(*store)
        , nodes(api, std::move(list))
    {
        AppServices services;
        services.authRepository = &auth;
        services.nodeRepository = &nodes;
        services.proxyController = &controller;
        services.themePreferences = &theme;
        services.tokenStore = &tokens;
        state = std::make_unique<AppState>(services);
        state->setLatencyProbe(LatencyProbe(500ms));
        state->setTickInterval(1h);
        runSync(state->loadNodes());
    }

    // Connected without a reachability probe.
    void connect()
    {
        state->setProxyMode(AppState::kDirectMode);
        controller.next = runningStatus();
        runSync(state->setConnected(true));
        QVERIFY(state->connected());
    }

    QStringList log;
    std::shared_ptr<LoggingStore> store;
    TokenStore tokens;
    ApiClient api;
    AuthRepository auth;
    ThemePreferences theme;
    FixedNodes nodes;
    FakeController controller;
    std::unique_ptr<AppState> state;
};

const QStringList kTokenKeys{"auth_data", "email", "panel_base_url", "account_password", "remember_password"};

} // namespace

class TestAppStateProxy : public QObject
{
    Q_OBJECT

    QTcpServer m_listener;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_listener.listen(QHostAddress::LocalHost, 0)); }

    void probesWithTheProductionLimits()
    {
        AppState state({});
        QCOMPARE(state.latencyProbe().timeout(), 2000ms);
        QCOMPARE(state.latencyProbe().concurrency(), 6);
    }

    void noNodeRefusesToStart()
    {
        Rig r({});
        QSignalSpy spy(r.state.get(), &AppState::changed);
        runSync(r.state->setConnected(true));
        QCOMPARE(r.state->proxyErrorText(), QStringLiteral("未选择可启动的节点"));
        QVERIFY(!r.state->connected());
        QCOMPARE(r.controller.starts, 0);
        QCOMPARE(spy.count(), 1); // once, at the end
    }

    void unreachableNodeNeverReachesTheController()
    {
        const quint16 port = refusingPort();
        Rig r({loopbackNode(1, port)});
        runSync(r.state->setConnected(true));
        QCOMPARE(r.state->proxyErrorText(), QStringLiteral("节点不可达: 127.0.0.1:%1").arg(port));
        QCOMPARE(r.controller.starts, 0);
    }

    void directModeSkipsTheProbe()
    {
        Rig r({loopbackNode(1, refusingPort())});
        r.connect();
        QCOMPARE(r.controller.starts, 1);
        QCOMPARE(r.state->proxyErrorText(), QString());
    }

    // Logout's stop while a start still checks its node: no core may come up after it.
    void stopCancelsAStartStillCheckingItsNode()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.controller.next = runningStatus();
        bool startDone = false;
        Detached::start([](AppState *state, bool &done) -> QCoro::Task<> {
            co_await state->setConnected(true);
            done = true;
        }(r.state.get(), startDone));
        QVERIFY(!startDone); // waiting for the node's port
        r.controller.next = ProxyStatus();
        runSync(r.state->setConnected(false));
        QTRY_VERIFY(startDone);
        QCOMPARE(r.controller.stops, 1);
        QCOMPARE(r.controller.starts, 0);
        QVERIFY(!r.state->connected());
        QCOMPARE(r.state->proxyErrorText(), QString());

        runSync(r.state->setConnected(true)); // a later start is not affected
        QCOMPARE(r.controller.starts, 1);
    }

    void controllerFailureIsComposed()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.controller.failure = ProxyException(QStringLiteral("CORE_EXITED"), ProxyException::_readableForCode(QStringLiteral("CORE_EXITED")),
                                              QStringLiteral("Core exited with code 1"));
        runSync(r.state->setConnected(true));
        QCOMPARE(r.state->proxyErrorText(),
                 QStringLiteral("启动代理失败 [CORE_EXITED]：Orlivo-Core 启动后立即退出：Core exited with code 1"));
        QVERIFY(!r.state->connected());
        QVERIFY(!r.state->proxyTickerActive());
    }

    void everyTickNotifiesAndEveryFifthAsksTheController()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.state->setTickInterval(20ms);
        QList<int> notifiedAt;
        QList<int> askedAt;
        connect(r.state.get(), &AppState::changed, this, [&] { notifiedAt << r.state->proxyTickCount(); });
        r.controller.onStatus = [&] { askedAt << r.state->proxyTickCount(); };
        r.connect();
        QVERIFY(r.state->proxyTickerActive());
        QTRY_VERIFY(r.state->proxyTickCount() >= 11);

        for (int tick = 1; tick <= 10; ++tick)
            QVERIFY2(notifiedAt.contains(tick), qPrintable(QStringLiteral("tick %1 did not notify").arg(tick)));
        QCOMPARE(askedAt.mid(0, 2), (QList<int>{5, 10}));
        for (const int tick : std::as_const(askedAt))
            QCOMPARE(tick % 5, 0);
    }

    void syncFindsTheCoreStopped_data()
    {
        QTest::addColumn<QString>("errorCode"); // empty: none
        QTest::addColumn<QString>("proxyError");
        QTest::newRow("exited by itself") << "CORE_EXITED"
                                          << "启动代理失败 [CORE_EXITED]：Orlivo-Core 启动后立即退出：Core exited with code 1\n[stderr] boom";
        // The short message names the platform's right (Administrator, CAP_NET_ADMIN).
        QTest::newRow("TUN access denied") << "CORE_TUN_PERMISSION_DENIED"
                                           << QStringLiteral("启动代理失败 [CORE_TUN_PERMISSION_DENIED]：") + TunPrivilege::deniedMessage()
                + QStringLiteral("：Core exited with code 1\n[stderr] boom");
        QTest::newRow("stopped without a code") << "" << "";
    }

    void syncFindsTheCoreStopped()
    {
        QFETCH(QString, errorCode);
        QFETCH(QString, proxyError);
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.connect();
        QVERIFY(r.state->proxyTickerActive());

        r.controller.next = ProxyStatus{};
        if (!errorCode.isEmpty()) {
            r.controller.next.errorCode = errorCode;
            r.controller.next.errorDetail = QStringLiteral("Core exited with code 1\n[stderr] boom");
        }
        QSignalSpy spy(r.state.get(), &AppState::changed);
        runSync(r.state->syncProxyStatus());
        QCOMPARE(spy.count(), 1);
        QVERIFY(!r.state->connected());
        QCOMPARE(r.state->proxyErrorText(), proxyError);
        QVERIFY(!r.state->proxyTickerActive());
        QCOMPARE(r.state->proxyTickCount(), 0);
    }

    void overlappingSyncsAreDropped()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        Gate gate;
        r.controller.statusGate = &gate;
        r.controller.next = runningStatus();

        QCoro::Task<> first = r.state->syncProxyStatus();
        QCoro::Task<> second = r.state->syncProxyStatus();
        QCOMPARE(r.controller.statusReads, 1);
        runSync(std::move(second)); // dropped: done without waiting for the first
        QVERIFY(!r.state->connected());

        gate.release();
        runSync(std::move(first));
        QVERIFY(r.state->connected());
        // The guard is down again.
        runSync(r.state->syncProxyStatus());
        QCOMPARE(r.controller.statusReads, 2);
    }

    void failedSyncKeepsTheLastStatus()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.connect();
        r.controller.next.uplinkBytes = 7; // what a successful read would bring
        const ProxyStatus before = r.state->proxyStatus();
        r.controller.statusFails = true;
        QSignalSpy spy(r.state.get(), &AppState::changed);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^VeyraVPN syncProxyStatus failed \\(keeping last status\\): .*status unavailable")));
        runSync(r.state->syncProxyStatus());
        QCOMPARE(r.state->proxyStatus(), before);
        QVERIFY(r.state->connected());
        QVERIFY(r.state->proxyTickerActive());
        QCOMPARE(r.state->proxyErrorText(), QString());
        QCOMPARE(spy.count(), 0);

        // The next sync goes through again.
        r.controller.statusFails = false;
        runSync(r.state->syncProxyStatus());
        QCOMPARE(r.state->proxyStatus().uplinkBytes, 7);
    }

    void successfulStopClearsTheErrorLeftByTheCore()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.connect();
        r.controller.next = ProxyStatus{};
        r.controller.next.errorCode = QStringLiteral("CORE_EXITED"); // left over from the core's exit
        runSync(r.state->setConnected(false));
        QCOMPARE(r.controller.stops, 1);
        QVERIFY(!r.state->connected());
        QCOMPARE(r.state->proxyErrorText(), QString());
        QVERIFY(!r.state->proxyTickerActive());
        QCOMPARE(r.state->proxyDurationDisplay(), QStringLiteral("00:00:00"));
    }

    void resumeReloadsTheLoginThenSyncs()
    {
        Rig r({});
        r.store->values = {{"auth_data", "token"}};
        r.controller.next = runningStatus();
        r.controller.onStatus = [&] { r.log << QStringLiteral("status"); };
        QSignalSpy spy(r.state.get(), &AppState::changed);

        runSync(r.state->handleAppResumed());
        QCOMPARE(r.log, kTokenKeys + QStringList{"status"});
        QVERIFY(r.tokens.hasToken());
        QVERIFY(r.state->connected());
        QCOMPARE(spy.count(), 1);
    }

    void initializeSessionRestoresThemeLoginAndStatus_data()
    {
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("restored in order, the status quietly") << false;
        QTest::newRow("a failed login load stops the sequence") << true;
    }

    void initializeSessionRestoresThemeLoginAndStatus()
    {
        QFETCH(bool, storeFails);
        Rig r({});
        r.store->values = {{"ui_theme", "bright"}, {"auth_data", "token"}};
        if (storeFails)
            r.store->failReads = StorageError::Kind::platform; // the theme falls back, the login passes it on
        r.controller.next = runningStatus();
        r.controller.onStatus = [&] { r.log << QStringLiteral("status"); };
        QSignalSpy spy(r.state.get(), &AppState::changed);

        bool failed = false;
        try {
            runSync(r.state->initializeSession());
        } catch (const StorageError &) {
            failed = true;
        }
        QCOMPARE(failed, storeFails);
        if (storeFails) {
            QCOMPARE(r.log, QStringList{"ui_theme"} + kTokenKeys);
            QCOMPARE(r.state->themeId(), AppThemeId::orlivo);
            QVERIFY(!r.state->connected());
            QCOMPARE(spy.count(), 0);
            return;
        }
        QCOMPARE(r.log, QStringList{"ui_theme"} + kTokenKeys + QStringList{"status"});
        QCOMPARE(r.state->themeId(), AppThemeId::bright);
        QVERIFY(r.tokens.hasToken());
        QVERIFY(r.state->connected());
        QVERIFY(r.state->proxyTickerActive());
        QCOMPARE(spy.count(), 1); // the theme; the status came in without a notification
    }
};

QTEST_GUILESS_MAIN(TestAppStateProxy)
#include "tst_app_state_proxy.moc"
