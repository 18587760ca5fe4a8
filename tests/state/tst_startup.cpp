// Starting with the session (the autostart entry and its switch) and
// connecting by itself to the node connected to last.
#include "../api/memory_store.h"
#include "dashboard_fixture.h"
#include "platform/autostart.h"
#include "run_sync.h"
#include "state/switch_preference.h"
#include "state/text_preference.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace DashboardFixture;

namespace {

// Checks the login entry behind its switch and the connection made at start. Apart from the entry
// text test, the tests build a Startup, whose store entries stand for what an earlier run left
// behind; they then drive the state's calls and check the state, the store and the signals.
// Entries have to be in the store before the call that reads them. FakeAutostart takes the place
// of the desktop file: it remembers on or off, or, with refuse set, returns an error text and
// keeps what it had.
class FakeAutostart : public AutostartEntry
{
public:
    std::optional<QString> apply(bool on) override
    {
        if (refuse)
            return QStringLiteral("只读");
        present = on;
        return std::nullopt;
    }
    bool exists() const override { return present; }
    bool present = false;
    bool refuse = false;
};

// The client over a store holding a login, with every startup setting wired.
struct Startup
{
    explicit Startup(std::vector<std::shared_ptr<ServerNode>> nodes)
        : store(std::make_shared<MemoryStore>())
        , client(std::move(nodes))
        , tokens(store)
        , autoConnect(*store, QStringLiteral("auto_connect"), false)
        , autoReconnect(*store, QStringLiteral("auto_reconnect"), false)
        , launch(*store, QStringLiteral("launch_at_login"), false)
        , lastNode(*store, QStringLiteral("last_node_id"))
    {
        // Stays the first entry, since tests add theirs with push_back; doesNothing() relies on
        // that to remove the login.
        store->entries.push_back({QStringLiteral("auth_data"), QStringLiteral("Bearer kept")});
        AppServices services = client.services();
        services.tokenStore = &tokens;
        services.autoConnectPreference = &autoConnect;
        services.autoReconnectPreference = &autoReconnect;
        services.launchAtLoginPreference = &launch;
        services.lastNodePreference = &lastNode;
        services.autostartEntry = &entry;
        state = std::make_unique<TestAppState>(services);
        // Direct mode lets setConnected() and connectAtStart() succeed here; the test of a failed
        // start switches to global mode afterwards.
        state->setProxyMode(AppState::kDirectMode);
    }

    // Declaration order matters: the token store and the preferences are built from the store, so
    // it comes first.
    std::shared_ptr<MemoryStore> store;
    Client client;
    TokenStore tokens;
    SwitchPreference autoConnect;
    SwitchPreference autoReconnect;
    SwitchPreference launch;
    TextPreference lastNode;
    FakeAutostart entry;
    // Last, so that it is destroyed first: it was given raw pointers to the members above.
    std::unique_ptr<TestAppState> state;
};

// Finishes without suspending, so a start that awaits it goes straight on.
QCoro::Task<> networkAtOnce()
{
    co_return;
}

std::vector<std::shared_ptr<ServerNode>> threeNodes()
{
    return {node(1, QStringLiteral("香港 01"), QStringLiteral("香港"), 1), node(2, QStringLiteral("日本 02"), QStringLiteral("日本"), 1),
            node(3, QStringLiteral("美国 03"), QStringLiteral("美国"), 1)};
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryTextStartsHidden_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain path") << "/usr/bin/veyravpn" << "Exec=/usr/bin/veyravpn --hidden";
        QTest::newRow("a space is quoted") << "/opt/Veyra VPN/veyravpn" << "Exec=\"/opt/Veyra VPN/veyravpn\" --hidden";
        // The path holds $, a quote and one backslash. Quoting puts a backslash before each of
        // them, then the escaping of string values doubles every backslash: $ and the quote end up
        // with two in front, and the single backslash becomes four.
        QTest::newRow("quote, dollar and backslash escaped")
            << "/home/a b/$x\"\\vpn" << "Exec=\"/home/a b/\\\\$x\\\\\"\\\\\\\\vpn\" --hidden";
        // In an Exec value % begins a field code such as %u, so a literal one is written twice.
        QTest::newRow("percent is no field code") << "/opt/100%/veyravpn" << "Exec=/opt/100%%/veyravpn --hidden";
    }

    void entryTextStartsHidden()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        const std::optional<QByteArray> text = XdgAutostart::entryText(executable);
        QVERIFY(text);
        const QStringList lines = QString::fromUtf8(*text).split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY2(lines.contains(exec), text->constData());
        QVERIFY(lines.contains(QStringLiteral("X-GNOME-Autostart-enabled=true")));
        // A line break in the path would end the Exec line and add a second key, so there must be
        // no text at all.
        QVERIFY(!XdgAutostart::entryText(QStringLiteral("/opt/a\nExec=/bin/evil")));
    }

    // The switch writes the entry into $XDG_CONFIG_HOME/autostart and removes it.
    void switchWritesAndRemovesTheEntry()
    {
        QTemporaryDir config;
        // Set before the entry is created or its path asked for, so that the file lands in the
        // temporary folder and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const std::unique_ptr<AutostartEntry> real = createAutostartEntry();
        Startup s(threeNodes());
        // Startup's own state holds the fake entry, so a second state is built over the same
        // client with the real one. The entry is declared before that state and so outlives it.
        AppServices services = s.client.services();
        services.launchAtLoginPreference = &s.launch;
        services.autostartEntry = real.get();
        TestAppState state(services);

        const QString path = config.filePath(QStringLiteral("autostart/com.orlivo.VeyraVPN.desktop"));
        QCOMPARE(XdgAutostart::entryPath(), path);
        runSync(state.setLaunchAtLogin(true));
        QVERIFY(state.launchAtLogin());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The running program is the test itself, so its own path is expected, unquoted as in the
        // plain path row.
        QVERIFY(text.contains(QStringLiteral("Exec=") + QCoreApplication::applicationFilePath() + QStringLiteral(" --hidden\n")));
        QVERIFY(text.contains(QStringLiteral("X-GNOME-Autostart-enabled=true\n")));
        QCOMPARE(s.store->value(QStringLiteral("launch_at_login")), QStringLiteral("true"));

        runSync(state.setLaunchAtLogin(false));
        QVERIFY(!QFile::exists(path));
        // Off is stored as a text of its own; the key is not removed.
        QCOMPARE(s.store->value(QStringLiteral("launch_at_login")), QStringLiteral("false"));
        qunsetenv("XDG_CONFIG_HOME");
    }

    // The entry is applied before anything is kept: when apply() returns a text, the switch stays
    // off, the failure is signalled once and the store gets no launch_at_login key.
    void refusedEntryKeepsTheSwitchOff()
    {
        Startup s(threeNodes());
        s.entry.refuse = true;
        QSignalSpy failed(s.state.get(), &AppState::settingFailed);
        runSync(s.state->setLaunchAtLogin(true));
        QVERIFY(!s.state->launchAtLogin());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(s.store->value(QStringLiteral("launch_at_login")), std::nullopt);
    }

    void offByDefault()
    {
        Startup s(threeNodes());
        runSync(s.state->loadStartupSettings());
        QVERIFY(!s.state->launchAtLogin());
        QVERIFY(!s.state->autoConnect());
    }

    // A connection keeps its node; the next start connects to it.
    void connectsToTheKeptNode()
    {
        Startup s(threeNodes());
        runSync(s.state->setAutoConnect(true));
        runSync(s.state->loadNodes());
        s.state->selectNode(QStringLiteral("2"));
        runSync(s.state->setConnected(true));
        // Polls while events run, so the test does not depend on the node being stored by the time
        // setConnected() returns.
        QTRY_COMPARE(s.store->value(QStringLiteral("last_node_id")), QStringLiteral("2"));

        Startup next(threeNodes());
        // Stands for a restart: the copy carries the login, auto_connect and last_node_id over to
        // a fresh state. Nothing is loaded by hand there, so connectAtStart() has to fetch the
        // settings and the nodes itself.
        next.store->entries = s.store->entries;
        runSync(next.state->connectAtStart(&networkAtOnce));
        QVERIFY(next.state->connected());
        QCOMPARE(next.state->selectedNodeIdText(), QStringLiteral("2"));
        QVERIFY(next.state->autoConnectNote().isEmpty());
    }

    // Each row breaks one condition for connecting. Only the missing node, 9 where the list has 1
    // to 3, owes the user a note; the other cases stay silent.
    void doesNothing_data()
    {
        QTest::addColumn<bool>("autoConnect");
        QTest::addColumn<QString>("keptNode");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("note");
        QTest::newRow("the kept node is gone") << true << "9" << true << "上次连接的节点已不在节点列表中，未自动连接";
        QTest::newRow("switched off") << false << "2" << true << "";
        QTest::newRow("no login kept") << true << "2" << false << "";
        QTest::newRow("never connected") << true << "" << true << "";
    }

    void doesNothing()
    {
        QFETCH(bool, autoConnect);
        QFETCH(QString, keptNode);
        QFETCH(bool, loggedIn);
        QFETCH(QString, note);
        Startup s(threeNodes());
        s.store->entries.push_back({QStringLiteral("auto_connect"), autoConnect ? QStringLiteral("true") : QStringLiteral("false")});
        // An empty column means that no key is stored, not that an empty text is.
        if (!keptNode.isEmpty())
            s.store->entries.push_back({QStringLiteral("last_node_id"), keptNode});
        if (!loggedIn)
            s.store->entries.erase(s.store->entries.begin());
        runSync(s.state->connectAtStart(&networkAtOnce));
        QVERIFY(!s.state->connected());
        QCOMPARE(s.state->autoConnectNote(), note);
        // The controller is asked too, so that a proxy started behind the state's back would show.
        QCOMPARE(s.client.controller.current.running, false);
    }

    // A press on 启动/关闭 while it waits for the network has the last word.
    void givesWayToThePress()
    {
        Startup s(threeNodes());
        s.store->entries.push_back({QStringLiteral("auto_connect"), QStringLiteral("true")});
        s.store->entries.push_back({QStringLiteral("last_node_id"), QStringLiteral("3")});
        Gate network;
        bool finished = false;
        // Has to be a named variable: the coroutine reads its captures through the lambda object,
        // which must live until the task ends.
        auto run = [&]() -> QCoro::Task<> {
            co_await s.state->connectAtStart([&network]() -> QCoro::Task<> {
                // A signal sent before the wait began would be missed and the wait would never
                // end, so the flag is looked at first.
                if (!network.open)
                    co_await qCoro(&network, &Gate::opened);
            });
            finished = true;
        };
        // QCoro tasks start at once, so the start is already waiting at the gate when the next
        // line presses the switch.
        auto task = run();
        runSync(s.state->setConnected(false));
        network.release();
        // Without this wait the last check would pass merely because the start had not got that
        // far yet.
        QTRY_VERIFY(finished);
        QVERIFY(!s.state->connected());
    }

    // A failed start is tried again only with 自动重连 on, under its rules.
    void retriesOnlyAsAutoReconnectAllows_data()
    {
        QTest::addColumn<bool>("autoReconnect");
        QTest::addColumn<int>("scheduled");
        QTest::newRow("自动重连 off: shown once") << false << 0;
        QTest::newRow("自动重连 on: the next try") << true << 1;
    }

    void retriesOnlyAsAutoReconnectAllows()
    {
        QFETCH(bool, autoReconnect);
        QFETCH(int, scheduled);
        // Global mode: the preflight probes port 1 on loopback and fails.
        Startup s(threeNodes());
        s.state->setProxyMode(AppState::kGlobalMode);
        s.store->entries.push_back({QStringLiteral("auto_connect"), QStringLiteral("true")});
        s.store->entries.push_back({QStringLiteral("auto_reconnect"), autoReconnect ? QStringLiteral("true") : QStringLiteral("false")});
        s.store->entries.push_back({QStringLiteral("last_node_id"), QStringLiteral("1")});
        int tries = 0;
        // Counts the request and drops the callback, so no second try runs and the count is what a
        // single failure asked for.
        s.state->setReconnectScheduler([&](std::chrono::milliseconds, std::function<void()>) { ++tries; });
        QSignalSpy failures(s.state.get(), &AppState::proxyFailed);
        runSync(s.state->loadAutoReconnect());
        runSync(s.state->connectAtStart(&networkAtOnce));
        QVERIFY(!s.state->connected());
        QCOMPARE(tries, scheduled);
        // While another try is scheduled, the failure is not reported; with none to come it is
        // reported once.
        QCOMPARE(failures.size(), autoReconnect ? 0 : 1);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
