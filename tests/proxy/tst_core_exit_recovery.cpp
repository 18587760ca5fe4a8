// A core that exits while connected, end to end: the stand-in core of the
// development bundle stops after a second, the state learns it at once, the
// failure message offers 重新连接, and pressing it brings the connection back.
#include "app/message_bar.h"
#include "app/proxy_failure_message.h"
#include "services/windows_core_proxy_controller.h"
#include "state/app_state.h"

#include "dashboard_fixture.h"
#include "proxy_test_support.h"
#include "run_sync.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace ProxyTest;

class TestCoreExitRecovery : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    CoreControllerSettings m_settings;

private Q_SLOTS:
    void init()
    {
        qunsetenv("ORLIVO_CORE_SIM_MODE");
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        const quint16 port = freeLoopbackPort();
        QVERIFY(port != 0);
        m_settings = CoreControllerSettings();
        m_settings.applicationDirectory = devBundleDirectory();
        m_settings.workDirectory = m_temp->filePath(QStringLiteral("Orlivo/core"));
        m_settings.metricsListen = QStringLiteral("127.0.0.1:%1").arg(port);
        MessageBar::instance()->hide();
    }

    void cleanup() { qunsetenv("ORLIVO_CORE_SIM_MODE"); }

    void exitOffersReconnectAndPressingItReconnects()
    {
        WindowsCoreProxyController controller(m_settings);
        TokenStore tokens(std::make_shared<DashboardFixture::EmptyStore>());
        ApiClient api(tokens, {QStringLiteral("http://127.0.0.1:9")});
        DashboardFixture::FixedNodeRepository nodes(api, {std::make_shared<ServerNode>(vlessNode())});
        AppServices services;
        services.nodeRepository = &nodes;
        services.proxyController = &controller;
        AppState state(services);
        // No periodic check within the test: the controller's report of the exit alone tells the state.
        state.setTickInterval(1h);
        state.setProxyMode(AppState::kDirectMode); // no reachability probe of the made-up host
        runSync(state.loadNodes());
        // What the views do with every failure.
        connect(&state, &AppState::proxyFailed, this, [&state](const QString &message) { ProxyFailureMessage::show(state, message); });

        // A life well past the start's own watch over the new core (about
        // 0.65 s), so that a loaded machine still sees a start that worked.
        qputenv("ORLIVO_CORE_SIM_MODE", "exit-after:4");
        runSync(state.setConnected(true));
        QVERIFY2(state.connected(), qPrintable(state.proxyErrorText()));
        qunsetenv("ORLIVO_CORE_SIM_MODE"); // the next core runs on

        MessageBar *bar = MessageBar::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!state.connected(), 15000);
        QCOMPARE(state.proxyErrorCode(), std::optional<QString>(QStringLiteral("CORE_EXITED")));
        QVERIFY(bar->shown());
        // One sentence, with the code and the core's lines behind its details.
        const ProxyFailureMessage::Parts shown = ProxyFailureMessage::split(state.proxyErrorText());
        QCOMPARE(bar->text(), shown.summary);
        QCOMPARE(bar->details(), shown.details);
        QVERIFY(bar->details().contains(QStringLiteral("CORE_EXITED")));
        QCOMPARE(bar->actionText(), QStringLiteral("重新连接"));
        QVERIFY(state.canReconnect());

        bar->triggerAction();
        QVERIFY(!bar->shown());
        QTRY_VERIFY_WITH_TIMEOUT(state.connected(), 10000);
        QVERIFY(!state.canReconnect());
        QCOMPARE(state.proxyErrorText(), QString());
        runSync(state.setConnected(false));
    }

    void aFailedStartOffersNothing()
    {
        WindowsCoreProxyController controller(m_settings);
        TokenStore tokens(std::make_shared<DashboardFixture::EmptyStore>());
        ApiClient api(tokens, {QStringLiteral("http://127.0.0.1:9")});
        DashboardFixture::FixedNodeRepository nodes(api, {std::make_shared<ServerNode>(vlessNode())});
        AppServices services;
        services.nodeRepository = &nodes;
        services.proxyController = &controller;
        AppState state(services);
        state.setProxyMode(AppState::kDirectMode);
        runSync(state.loadNodes());
        connect(&state, &AppState::proxyFailed, this, [&state](const QString &message) { ProxyFailureMessage::show(state, message); });

        qputenv("ORLIVO_CORE_SIM_MODE", "exit1"); // exits at once: a failed start, not a lost connection
        runSync(state.setConnected(true));
        QVERIFY(!state.connected());
        QVERIFY(MessageBar::instance()->shown());
        QCOMPARE(MessageBar::instance()->actionText(), QString());
        QVERIFY(!state.canReconnect());
    }
};

QTEST_GUILESS_MAIN(TestCoreExitRecovery)
#include "tst_core_exit_recovery.moc"
