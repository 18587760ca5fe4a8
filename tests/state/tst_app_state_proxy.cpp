/*
 * Drives the connection handling of AppState without a real core: start and stop, the periodic
 * status read, session restore and automatic reconnect. Rig wires the state to a logging store,
 * fixed nodes and a fake controller, whose answers a test sets before the call that will use them.
 * Time is in the test's hands, as a reconnect try is parked until fireTry runs it and the ticker
 * interval is an hour unless shortened. Outcomes are read from the controller's counters, the
 * signal counts, the state's getters and the shared log.
 */
#include "api/api_client.h"
#include "api/auth_repository.h"
#include "api/node_repository.h"
#include "api/token_store.h"
#include "models/server_node.h"
#include "platform/tun_privilege.h"
#include "state/app_state.h"
#include "state/reconnect_policy.h"
#include "state/switch_preference.h"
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
    // Lets a coroutine that arrives after the release pass at once; it would wait forever for a
    // signal that has already gone out.
    bool open = false;
    void release()
    {
        // Set before the signal, because a waiter resumed by it may lead straight to another
        // status read, which has to find the gate open.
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
    // The log belongs to the owner and is shared, so a test can append its own entries and see
    // store reads and status reads in one sequence.
    explicit LoggingStore(QStringList &log) : m_log(log) {}
    std::map<QString, QString> values;
    std::optional<StorageError::Kind> failReads;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Logged before the failure check, so failed reads appear in the log too.
        m_log << key;
        if (failReads)
            throw StorageError(*failReads, "read failed");
        const auto found = values.find(key);
        co_return found == values.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        // Writes really land in the map, so a test can inspect what the state saved and load it
        // back.
        values[key] = value;
        co_return;
    }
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
    // The answer to start, stop and status alike. Set it to a running status before a start and to
    // an empty one before a stop, or the stop reports a core that still runs.
    ProxyStatus next;
    std::optional<ProxyException> failure;
    bool statusFails = false;
    Gate *statusGate = nullptr;
    // Called as soon as a status read arrives, before the gate and before any failure, so it sees
    // the state as it was when it asked.
    std::function<void()> onStatus;

    // Plays the controller's own word that the core ended. It leaves `next` alone, so the status
    // read that follows finds whatever the test put there.
    void reportExit() const { _reportCoreExit(); }

    QCoro::Task<ProxyStatus> start(const ServerNode &, QString, std::optional<QString>) override
    {
        // Counted before the throw, so failed starts count as well; the reconnect tests number
        // their tries by this.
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
        // Holds the read after it has been counted, which lets a test act while a status check is
        // under way.
        if (statusGate && !statusGate->open)
            co_await qCoro(statusGate, &Gate::opened);
        if (statusFails)
            throw std::runtime_error("status unavailable");
        co_return ProxyStatus(next);
    }
};

// Takes the current time on each call, so two results may differ in startedAt even when nothing
// else does.
ProxyStatus runningStatus()
{
    ProxyStatus status;
    status.running = true;
    status.startedAt = QDateTime::currentDateTime();
    return status;
}

// The port decides the outcome of the reachability probe: the listener's port answers, one from
// refusingPort() does not.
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
    // Port 0 lets the system pick a free port. The number has to be read while the server still
    // listens.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

// The state over a logging store, the real login and theme services, fixed
// nodes and a fake controller. The ticker is slow unless a test speeds it up.
struct Rig
{
    // Members are built in declaration order, which matters here: the log comes before the store
    // that refers to it, and the services before the state. The state is therefore destroyed
    // before the services it holds plain pointers to.
    explicit Rig(NodeList list)
        : store(std::make_shared<LoggingStore>(log))
        , tokens(store)
        , api(tokens, {QStringLiteral("http://127.0.0.1:9")})
        , auth(api, tokens)
        , theme(*store)
        , autoReconnect(*store, QStringLiteral("auto_reconnect"), false)
        , nodes(api, std::move(list))
    {
        AppServices services;
        services.authRepository = &auth;
        services.nodeRepository = &nodes;
        services.proxyController = &controller;
        services.themePreferences = &theme;
        services.autoReconnectPreference = &autoReconnect;
        services.tokenStore = &tokens;
        state = std::make_unique<AppState>(services);
        state->setLatencyProbe(LatencyProbe(500ms));
        state->setTickInterval(1h);
        // Reconnect tries wait for the test, not for the clock.
        state->setReconnectScheduler([this](std::chrono::milliseconds delay, std::function<void()> fire) {
            // Each requested delay is kept, but only the latest try; a new request replaces one
            // that was never fired.
            delays << delay;
            pendingTry = std::move(fire);
        });
        // Loading also selects the first node, so unless the list is empty a test begins with a
        // node ready to start.
        runSync(state->loadNodes());
    }

    // Runs the reconnect try that waits; false when none does.
    bool fireTry()
    {
        if (!pendingTry)
            return false;
        // Taken out and cleared before the call, because a try that fails schedules the next one
        // from inside fire(). Clearing afterwards would throw that next try away.
        const std::function<void()> fire = std::move(pendingTry);
        pendingTry = {};
        fire();
        return true;
    }

    // The running core ends by itself with `code`; the next status read finds it.
    void coreStops(const QString &code)
    {
        // Starts from an empty status, which means not running, so the sync sees both the stop and
        // its code in a single read.
        controller.next = ProxyStatus{};
        controller.next.errorCode = code;
        controller.next.errorDetail = QStringLiteral("Core exited with code 1");
        runSync(state->syncProxyStatus());
        QVERIFY(!state->connected());
    }

    // Connected without a reachability probe.
    void connect()
    {
        // The mode stays direct for the rest of the test, so later starts and reconnect tries skip
        // the probe too and are over when fireTry returns.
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
    SwitchPreference autoReconnect;
    FixedNodes nodes;
    FakeController controller;
    std::unique_ptr<AppState> state;
    QList<std::chrono::milliseconds> delays;
    std::function<void()> pendingTry;
};

ProxyException coreFailure(const QString &code)
{
    return ProxyException(code, ProxyException::_readableForCode(code), QStringLiteral("Core exited with code 1"));
}

// Listed in the order the login is read. Tests compare the log as a sequence, so reading the keys
// in another order fails them.
const QStringList kTokenKeys{"auth_data", "email", "panel_base_url", "account_password", "remember_password"};

} // namespace

class TestAppStateProxy : public QObject
{
    Q_OBJECT

    QTcpServer m_listener;

private Q_SLOTS:
    // The system completes connections to a listening port by itself, so one listener makes nodes
    // reachable for all tests without code that accepts anything.
    void initTestCase() { QVERIFY(m_listener.listen(QHostAddress::LocalHost, 0)); }

    void probesWithTheProductionLimits()
    {
        // Built directly, since Rig replaces the probe with one limited to 500 ms.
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
        // Outside direct mode a start first probes the selected node, and a refused port ends it
        // before the controller is asked.
        runSync(r.state->setConnected(true));
        QCOMPARE(r.state->proxyErrorText(), QStringLiteral("节点不可达: 127.0.0.1:%1").arg(port));
        QCOMPARE(r.controller.starts, 0);
    }

    void directModeSkipsTheProbe()
    {
        Rig r({loopbackNode(1, refusingPort())});
        // The port refuses connections just as in the test above, so getting connected proves that
        // no probe was made.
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
        // Runs up to the first wait, the node check, and then returns here. State and flag are
        // parameters because a coroutine keeps its parameters in its own frame, while captures
        // would go away with the temporary lambda.
        Detached::start([](AppState *state, bool &done) -> QCoro::Task<> {
            co_await state->setConnected(true);
            done = true;
        }(r.state.get(), startDone));
        QVERIFY(!startDone); // waiting for the node's port
        // Replaces the running answer meant for the start, so that the stop reports a stopped
        // core.
        r.controller.next = ProxyStatus();
        runSync(r.state->setConnected(false));
        QTRY_VERIFY(startDone);
        // The controller is told to stop even though no start ever reached it.
        QCOMPARE(r.controller.stops, 1);
        QCOMPARE(r.controller.starts, 0);
        QVERIFY(!r.state->connected());
        QCOMPARE(r.state->proxyErrorText(), QString());

        // The controller still answers with a stopped status, so the call is counted here and
        // connected() is not checked.
        runSync(r.state->setConnected(true)); // a later start is not affected
        QCOMPARE(r.controller.starts, 1);
    }

    void controllerFailureIsComposed()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.controller.failure = ProxyException(QStringLiteral("CORE_EXITED"), ProxyException::_readableForCode(QStringLiteral("CORE_EXITED")),
                                              QStringLiteral("Core exited with code 1"));
        runSync(r.state->setConnected(true));
        // The text joins a fixed prefix with the code in brackets, the readable message for that
        // code and the detail.
        QCOMPARE(r.state->proxyErrorText(),
                 QStringLiteral("启动代理失败 [CORE_EXITED]：Orlivo-Core 启动后立即退出：Core exited with code 1"));
        QVERIFY(!r.state->connected());
        QVERIFY(!r.state->proxyTickerActive());
    }

    // Every tick moves the running time (`ticked`) and every fifth asks the
    // controller; a tick that read nothing tells `changed` listeners nothing.
    void everyTickMovesTheClockAndEveryFifthAsksTheController()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        // Set before connecting, as the ticker begins with the connection; eleven ticks then take
        // about a quarter of a second.
        r.state->setTickInterval(20ms);
        QList<int> tickedAt;
        QList<int> changedAt;
        QList<int> askedAt;
        connect(r.state.get(), &AppState::ticked, this, [&] { tickedAt << r.state->proxyTickCount(); });
        connect(r.state.get(), &AppState::changed, this, [&] { changedAt << r.state->proxyTickCount(); });
        r.controller.onStatus = [&] { askedAt << r.state->proxyTickCount(); };
        r.connect();
        QVERIFY(r.state->proxyTickerActive());
        // Waits one tick beyond the tenth, so that the tenth and its status read are surely
        // finished.
        QTRY_VERIFY(r.state->proxyTickCount() >= 11);

        for (int tick = 1; tick <= 10; ++tick)
            QVERIFY2(tickedAt.contains(tick), qPrintable(QStringLiteral("tick %1 did not move the clock").arg(tick)));
        // Every change also ticks; most ticks change nothing else.
        for (const int at : std::as_const(changedAt))
            QVERIFY(tickedAt.contains(at));
        QVERIFY2(changedAt.size() < tickedAt.size(), qPrintable(QStringLiteral("%1 changes in %2 ticks").arg(changedAt.size()).arg(tickedAt.size())));
        // Later reads, such as one at tick 15, may already be in the list, so only the first two
        // are compared exactly; the loop below checks the rest.
        QCOMPARE(askedAt.mid(0, 2), (QList<int>{5, 10}));
        for (const int tick : std::as_const(askedAt))
            QCOMPARE(tick % 5, 0);
    }

    // A status read tells `changed` listeners only what is new: an idle
    // connection's read (every fifth second) wakes no view.
    void aStatusReadNotifiesOnlyWhatIsNew_data()
    {
        QTest::addColumn<qint64>("moreUplinkBytes");
        QTest::addColumn<int>("changes");
        QTest::newRow("nothing new") << qint64(0) << 0;
        QTest::newRow("traffic moved") << qint64(4096) << 1;
    }

    void aStatusReadNotifiesOnlyWhatIsNew()
    {
        QFETCH(qint64, moreUplinkBytes);
        QFETCH(int, changes);
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.connect();
        // Starts from the status the state already holds, start time included, so the added bytes
        // are the only possible difference.
        r.controller.next = r.state->proxyStatus();
        r.controller.next.uplinkBytes += moreUplinkBytes;
        QSignalSpy spy(r.state.get(), &AppState::changed);
        runSync(r.state->syncProxyStatus());
        QCOMPARE(spy.count(), changes);
        QCOMPARE(r.state->proxyStatus().uplinkBytes, r.controller.next.uplinkBytes);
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

        // An empty status means the core no longer runs. With a code it counts as a failure and
        // gets an error text; without one it is a plain stop and shows none.
        r.controller.next = ProxyStatus{};
        if (!errorCode.isEmpty()) {
            r.controller.next.errorCode = errorCode;
            r.controller.next.errorDetail = QStringLiteral("Core exited with code 1\n[stderr] boom");
        }
        QSignalSpy spy(r.state.get(), &AppState::changed);
        runSync(r.state->syncProxyStatus());
        // The lost connection, the error text and the stopped ticker reach listeners as one
        // change.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!r.state->connected());
        QCOMPARE(r.state->proxyErrorText(), proxyError);
        QVERIFY(!r.state->proxyTickerActive());
        // Back to zero, so the next connection counts its ticks from the start.
        QCOMPARE(r.state->proxyTickCount(), 0);
    }

    void overlappingSyncsAreDropped()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        Gate gate;
        r.controller.statusGate = &gate;
        r.controller.next = runningStatus();

        // The task begins at the call and runs until it waits on the gate, so the read is counted
        // before anything awaits it.
        QCoro::Task<> first = r.state->syncProxyStatus();
        QCoro::Task<> second = r.state->syncProxyStatus();
        QCOMPARE(r.controller.statusReads, 1);
        // Would never return if the second sync waited for the first, since the gate is opened
        // only further down.
        runSync(std::move(second)); // dropped: done without waiting for the first
        QVERIFY(!r.state->connected());

        gate.release();
        runSync(std::move(first));
        QVERIFY(r.state->connected());
        // The guard is down again.
        runSync(r.state->syncProxyStatus());
        // The gate is open by now, so this read passes straight through; a guard left up would
        // have kept the count at 1.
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

        // Has to be registered before the sync. It also makes the test fail when the warning does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^VeyraVPN syncProxyStatus failed \\(keeping last status\\): .*status unavailable")));
        runSync(r.state->syncProxyStatus());
        // Compares the whole status, so a partly applied read would be noticed as well.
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
        // The stop succeeds but its answer still carries an error code. After a stop that was
        // asked for the code must not be shown, although the same status found by a sync would be.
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
        // Writes into the store's log, so the status read shows up in its place after the login
        // keys.
        r.controller.onStatus = [&] { r.log << QStringLiteral("status"); };
        QSignalSpy spy(r.state.get(), &AppState::changed);

        runSync(r.state->handleAppResumed());
        // The log is compared in full, which also means that building the Rig must not read from
        // the store.
        QCOMPARE(r.log, kTokenKeys + QStringList{"status"});
        QVERIFY(r.tokens.hasToken());
        QVERIFY(r.state->connected());
        // Login and status together make one notification.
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
        // runSync passes on the exception a task ends with, so a failed login load arrives here.
        try {
            runSync(r.state->initializeSession());
        } catch (const StorageError &) {
            failed = true;
        }
        QCOMPARE(failed, storeFails);
        if (storeFails) {
            // The login load tries all five keys although each read fails, and no status read
            // follows it.
            QCOMPARE(r.log, QStringList{"ui_theme"} + kTokenKeys);
            // The same storage failure is harmless for the theme, which takes its default.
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

    // Recovery: automatic and manual reconnect, wake-ups, network changes.

    void reconnectPolicyBacksOffAndStops()
    {
        // The wait doubles from 1 s to 32 s; the next step would be 64 s and is capped at 60 s.
        // After eight tries next() gives no value, which ends the loop below.
        ReconnectPolicy policy;
        QList<std::chrono::seconds> delays;
        while (const std::optional<std::chrono::seconds> delay = policy.next())
            delays << *delay;
        QCOMPARE(delays, (QList<std::chrono::seconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}));
        QCOMPARE(policy.attempt(), 8);
        policy.reset();
        // After a reset the series begins again at its first step.
        QCOMPARE(policy.next(), std::optional<std::chrono::seconds>(1s));

        // These codes stand for refusals that another try would meet again, so they end a series.
        for (const char *final : {"CORE_CONFIG_INVALID", "CORE_TUN_PERMISSION_DENIED", "HELPER_ACCESS_DENIED"})
            QVERIFY2(!ReconnectPolicy::isRetryable(QString::fromLatin1(final)), final);
        // The empty text stands for a failure without a code, which counts as worth another try.
        for (const char *passing : {"CORE_EXITED", "CORE_START_FAILED", "CORE_START_TIMEOUT", ""})
            QVERIFY2(ReconnectPolicy::isRetryable(QString::fromLatin1(passing)), passing);
    }

    void autoReconnectBacksOffUpToEightTriesThenOffersReconnect()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        runSync(r.state->setAutoReconnect(true));
        r.connect();
        QSignalSpy failures(r.state.get(), &AppState::proxyFailed);
        // Set only after connect(), whose own start has to succeed.
        r.controller.failure = coreFailure(QStringLiteral("CORE_EXITED")); // every try fails again
        r.coreStops(QStringLiteral("CORE_EXITED"));
        QCOMPARE(failures.count(), 1); // the exit itself, without an offer: tries follow
        QVERIFY(!r.state->canReconnect());

        // At the top of round n, try n is scheduled but has not run. In round 3 the controller has
        // seen the connect and two failed tries, three starts in all.
        for (int attempt = 1; attempt <= ReconnectPolicy::kMaxAttempts; ++attempt) {
            QCOMPARE(r.state->reconnectAttempt(), attempt);
            QCOMPARE(r.state->reconnectStatusText(), QStringLiteral("正在重连（第 %1 次）…").arg(attempt));
            QCOMPARE(r.controller.starts, attempt); // the connect, then one per try
            QVERIFY(r.fireTry());
        }
        QCOMPARE(r.delays, (QList<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}));
        QCOMPARE(r.controller.starts, 1 + ReconnectPolicy::kMaxAttempts);
        QVERIFY(!r.fireTry()); // no ninth
        // Giving up ends the series: the count returns to 0 and the status text goes away.
        QCOMPARE(r.state->reconnectAttempt(), 0);
        QCOMPARE(r.state->reconnectStatusText(), QString());
        // The tries' failures stayed quiet; the last is told, with the offer.
        QCOMPARE(failures.count(), 2);
        QVERIFY(r.state->canReconnect());
    }

    void autoReconnectEndsWhenTheCoreIsBack()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        runSync(r.state->setAutoReconnect(true));
        r.connect();
        r.controller.failure = coreFailure(QStringLiteral("CORE_EXITED"));
        r.coreStops(QStringLiteral("CORE_EXITED"));
        QVERIFY(r.fireTry());
        r.controller.failure.reset();
        // coreStops left a stopped status behind, so clearing the failure alone would not bring
        // the connection back.
        r.controller.next = runningStatus();
        QVERIFY(r.fireTry());
        QVERIFY(r.state->connected());
        QCOMPARE(r.state->reconnectAttempt(), 0);
        QCOMPARE(r.state->proxyErrorText(), QString());
        QVERIFY(!r.state->canReconnect());
        QVERIFY(!r.fireTry());

        // A later exit counts from the first try again.
        r.delays.clear();
        r.coreStops(QStringLiteral("CORE_EXITED"));
        QCOMPARE(r.delays, (QList<std::chrono::milliseconds>{1s}));
    }

    void autoReconnectStops_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a press on 关闭") << "stop";
        QTest::newRow("a press on 启动") << "start";
        QTest::newRow("another node") << "node";
        QTest::newRow("switched off") << "off";
    }

    void autoReconnectStops()
    {
        QFETCH(QString, how);
        // Both nodes have the same region and the names sort 1 before 2, so node 1 is selected by
        // the load and choosing node 2 is a real change.
        Rig r({loopbackNode(1, m_listener.serverPort()), loopbackNode(2, m_listener.serverPort())});
        runSync(r.state->setAutoReconnect(true));
        r.connect();
        r.controller.failure = coreFailure(QStringLiteral("CORE_EXITED"));
        r.coreStops(QStringLiteral("CORE_EXITED"));
        QVERIFY(r.fireTry());
        // One failed try has moved the series on to its second, so a return to 0 is clearly the
        // effect of the action below.
        QCOMPARE(r.state->reconnectAttempt(), 2);
        const int startsBefore = r.controller.starts;

        if (how == QLatin1String("stop")) {
            r.controller.next = ProxyStatus{};
            runSync(r.state->setConnected(false));
        } else if (how == QLatin1String("start")) {
            // The failure is still set, so this start fails as well. The count of 0 checked below
            // shows that a failed start by the user opens no new series.
            runSync(r.state->setConnected(true));
        } else if (how == QLatin1String("node")) {
            r.state->selectNode(QStringLiteral("2"));
        } else {
            runSync(r.state->setAutoReconnect(false));
        }
        const int startsByTheUser = how == QLatin1String("start") ? 1 : 0;
        QCOMPARE(r.state->reconnectAttempt(), 0);
        QCOMPARE(r.state->reconnectStatusText(), QString());
        // The scheduler has no way to take a try back, so the Rig may still hold it and the state
        // itself has to ignore it when it fires. The result does not matter here.
        r.fireTry(); // the try that was waiting does nothing now
        QCOMPARE(r.controller.starts, startsBefore + startsByTheUser);
        QCOMPARE(r.state->reconnectAttempt(), 0);
        // Shows that the outdated try did not schedule a successor.
        QVERIFY(!r.fireTry());
        // Only switching it off leaves the manual offer.
        QCOMPARE(r.state->canReconnect(), how == QLatin1String("off"));
    }

    void aStopThatFindsTheCoreGoneDoesNotReconnect()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        runSync(r.state->setAutoReconnect(true));
        r.connect();
        r.controller.next = ProxyStatus{};
        r.controller.next.errorCode = QStringLiteral("CORE_EXITED"); // died before any status read saw it
        runSync(r.state->setConnected(false));
        // The same status found by a sync would begin a series; as the answer to a stop it must
        // not.
        QVERIFY(!r.fireTry());
        QCOMPARE(r.state->reconnectAttempt(), 0);
        QVERIFY(!r.state->canReconnect());
    }

    void finalFailuresAreShownOnceAndNeverRetried_data()
    {
        QTest::addColumn<QString>("exitCode");  // how the running core ended
        QTest::addColumn<QString>("retryCode"); // how the first try failed; empty: none made
        QTest::newRow("TUN refused at the exit") << "CORE_TUN_PERMISSION_DENIED" << "";
        QTest::newRow("configuration refused at a try") << "CORE_EXITED" << "CORE_CONFIG_INVALID";
        QTest::newRow("TUN refused at a try") << "CORE_EXITED" << "CORE_TUN_PERMISSION_DENIED";
        QTest::newRow("helper refused this user at a try") << "CORE_EXITED" << "HELPER_ACCESS_DENIED";
    }

    void finalFailuresAreShownOnceAndNeverRetried()
    {
        QFETCH(QString, exitCode);
        QFETCH(QString, retryCode);
        Rig r({loopbackNode(1, m_listener.serverPort())});
        runSync(r.state->setAutoReconnect(true));
        r.connect();
        QSignalSpy failures(r.state.get(), &AppState::proxyFailed);
        // For the row without a retry code no start failure is needed, because the exit itself is
        // final and no try is scheduled.
        if (!retryCode.isEmpty())
            r.controller.failure = coreFailure(retryCode);
        r.coreStops(exitCode);
        if (!retryCode.isEmpty())
            QVERIFY(r.fireTry());
        // Nothing may be waiting after a final failure, whether it came from the exit or from the
        // first try.
        QVERIFY(!r.fireTry());
        // One start for the connect, plus one where a try was made.
        QCOMPARE(r.controller.starts, retryCode.isEmpty() ? 1 : 2);
        QCOMPARE(r.state->reconnectAttempt(), 0);
        QCOMPARE(r.state->proxyErrorCode(), std::optional<QString>(retryCode.isEmpty() ? exitCode : retryCode));
        QCOMPARE(failures.count(), retryCode.isEmpty() ? 1 : 2); // each failure once
        QVERIFY(!r.state->canReconnect()); // another start would fail the same way
    }

    void withoutAutoReconnectAnExitOffersReconnect()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.connect();
        r.coreStops(QStringLiteral("CORE_EXITED"));
        QVERIFY(!r.fireTry());
        // Not even a delay was asked for: with the setting off the scheduler stays untouched.
        QCOMPARE(r.delays, QList<std::chrono::milliseconds>{});
        QCOMPARE(r.state->reconnectAttempt(), 0);
        QVERIFY(r.state->canReconnect());

        r.controller.next = runningStatus();
        r.state->reconnect();
        // reconnect() is not awaited here, so the outcome is polled for.
        QTRY_VERIFY(r.state->connected());
        QCOMPARE(r.controller.starts, 2);
        QVERIFY(!r.state->canReconnect());
        r.state->reconnect(); // nothing to reconnect while connected
        QCOMPARE(r.controller.starts, 2);
    }

    void autoReconnectIsStoredAndOffByDefault()
    {
        Rig r({});
        QVERIFY(!r.state->autoReconnect());
        runSync(r.state->loadAutoReconnect());
        QVERIFY(!r.state->autoReconnect()); // nothing stored
        // Put straight into the map, past the state, as if saved by an earlier session.
        r.store->values["auto_reconnect"] = QStringLiteral("true");
        runSync(r.state->loadAutoReconnect());
        QVERIFY(r.state->autoReconnect());
        runSync(r.state->setAutoReconnect(false));
        QCOMPARE(r.store->values["auto_reconnect"], QStringLiteral("false"));
        r.store->values["auto_reconnect"] = QStringLiteral("yes please"); // not ours: the default
        runSync(r.state->loadAutoReconnect());
        QVERIFY(!r.state->autoReconnect());
        // The stored value says true, but it cannot be read. The setting falls back to off and the
        // error is not passed on, unlike in the login load.
        r.store->failReads = StorageError::Kind::platform;
        r.store->values["auto_reconnect"] = QStringLiteral("true");
        runSync(r.state->loadAutoReconnect());
        QVERIFY(!r.state->autoReconnect());
    }

    void wakeUpChecksTheCoreAtOnceAndReconnects()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        runSync(r.state->setAutoReconnect(true));
        r.connect();
        // Taken after connecting, so that only the read caused by the wake-up is counted.
        const int readsBefore = r.controller.statusReads;
        r.controller.next = ProxyStatus{};
        r.controller.next.errorCode = QStringLiteral("CORE_EXITED"); // died while the lid was shut
        runSync(r.state->handleSystemResumed());
        // The ticker interval is an hour here, so this read can come only from the wake-up itself.
        QCOMPARE(r.controller.statusReads, readsBefore + 1);
        QCOMPARE(r.state->reconnectAttempt(), 1);
        r.controller.next = runningStatus();
        QVERIFY(r.fireTry());
        QVERIFY(r.state->connected());
    }

    // The controller's word that the core ended is acted on at once, and
    // not lost to a periodic check that read the status just before.
    void anExitReportIsCheckedAtOnceOrAfterTheCheckUnderWay()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        r.connect();
        int reads = r.controller.statusReads;
        // The fake still answers with a running status; the test is only about a read following
        // the report.
        r.controller.reportExit();
        QTRY_COMPARE(r.controller.statusReads, reads + 1);

        reads = r.controller.statusReads;
        Gate gate;
        r.controller.statusGate = &gate;
        // Counted at once and then held by the gate, which leaves a check under way for the report
        // to run into.
        QCoro::Task<> periodic = r.state->syncProxyStatus();
        QCOMPARE(r.controller.statusReads, reads + 1);
        r.controller.reportExit();
        QTest::qWait(20); // the report is delivered while the check waits
        // A report during a check must not start a second, overlapping read.
        QCOMPARE(r.controller.statusReads, reads + 1);
        gate.release();
        runSync(std::move(periodic));
        // The report was remembered: one more read follows when the held check ends. That check
        // may have seen the core before it stopped, so its answer is not enough.
        QTRY_COMPARE(r.controller.statusReads, reads + 2);
    }

    void networkChangeChecksTheCoreOnlyWhenConnected()
    {
        Rig r({loopbackNode(1, m_listener.serverPort())});
        runSync(r.state->handleNetworkChanged());
        QCOMPARE(r.controller.statusReads, 0);
        r.connect();
        runSync(r.state->handleNetworkChanged());
        // Exactly one in total, which also shows that connecting makes no status read of its own.
        QCOMPARE(r.controller.statusReads, 1);
    }
};

QTEST_GUILESS_MAIN(TestAppStateProxy)
#include "tst_app_state_proxy.moc"
