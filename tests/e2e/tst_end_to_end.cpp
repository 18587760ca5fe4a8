#include "api/api_client.h"
#include "api/auth_repository.h"
#include "api/node_repository.h"
#include "api/token_store.h"
#include "api/user_repository.h"
#include "models/server_node.h"
#include "platform/core_process.h"
#include "services/windows_core_proxy_controller.h"
#include "state/app_state.h"
#include "storage/windows_file_key_value_store.h"

#include "panel_sim_process.h"
#include "run_sync.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_work;
    PanelSimProcess m_panel;

    static quint16 freeLoopbackPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid() && m_work.isValid());
        qputenv("LOCALAPPDATA", m_home.path().toUtf8());
        // Answers worded as PHP panels word them.
        QVERIFY(m_panel.start({QStringLiteral("--quiet"), QStringLiteral("--style"), QStringLiteral("realistic")}));
    }

    void signInLoadNodesConnectAndStop()
    {
        TokenStore tokens{std::shared_ptr<KeyValueStore>(defaultKeyValueStore())};
        ApiClient client(tokens, {m_panel.baseUrl()});
        AuthRepository auth(client, tokens);
        NodeRepository nodeRepository(client);
        UserRepository userRepository(client);

        CoreControllerSettings settings;
        settings.applicationDirectory = QStringLiteral(VEYRA_CORE_SIM_DIR);
        settings.workDirectory = m_work.path();
        settings.metricsListen = QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort());
        settings.statsInterval = 300ms;
        WindowsCoreProxyController controller(settings);

        AppServices services;
        services.authRepository = &auth;
        services.nodeRepository = &nodeRepository;
        services.userRepository = &userRepository;
        services.proxyController = &controller;
        services.tokenStore = &tokens;
        AppState state(services);
        state.setTickInterval(100ms); // a status sync every half second

        runSync(auth.login(QStringLiteral("demo@veyra.example"), QStringLiteral("veyra-demo-2026"), true));
        runSync(state.loadProfile());
        QVERIFY(state.profile().data() && !state.profile().data()->uuid.isEmpty()); // the proxy credential
        // The panel gives plan, traffic and expiry as text.
        QCOMPARE(state.profile().data()->planId, std::optional<qint64>(2));
        QCOMPARE(state.profile().data()->totalBytes, qint64(100) << 30);
        QVERIFY(state.profile().data()->usedBytes > 0);
        QVERIFY(state.profile().data()->expiredAt.value_or(0) > QDateTime::currentSecsSinceEpoch());
        runSync(state.loadNodes());
        const NodeList *nodes = state.nodes().data();
        QVERIFY(nodes && !nodes->empty());

        // Probing runs in the background; pick a VLESS node that answered.
        std::shared_ptr<ServerNode> target;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (const auto &node : *nodes) {
                                         if (node->type == QLatin1String("vless") && node->latencyMs)
                                             target = node;
                                     }
                                     return target != nullptr;
                                 }()),
                                 10000);
        state.selectNode(target->idStr());

        runSync(state.setConnected(true));
        QVERIFY2(state.connected(), qPrintable(state.proxyErrorText()));
        QVERIFY(state.proxyStatus().startedAt.has_value());
        QTRY_VERIFY_WITH_TIMEOUT(state.proxyTrafficBytes() > 0, 10000);
        const qint64 first = state.proxyTrafficBytes();
        QTRY_VERIFY_WITH_TIMEOUT(state.proxyTrafficBytes() > first, 10000);

        runSync(state.setConnected(false));
        QVERIFY(!state.connected());
        QCOMPARE(state.proxyErrorText(), QString());
        const QString configPath = QDir(m_work.path()).filePath(QStringLiteral("config.json"));
        QCOMPARE(runSync(CoreProcess::findOwnedCoreProcesses(configPath)).size(), 0);
    }

    void anExpiredLoginSignsOutAndAPanelFailureDoesNot()
    {
        TokenStore tokens{std::shared_ptr<KeyValueStore>(defaultKeyValueStore())};
        ApiClient client(tokens, {m_panel.baseUrl()});
        AuthRepository auth(client, tokens);
        runSync(auth.login(QStringLiteral("demo@veyra.example"), QStringLiteral("veyra-demo-2026"), true));
        QVERIFY(runSync(auth.isLoggedIn()));

        // A panel failing with HTTP 500 keeps the login.
        PanelSimProcess failing;
        QVERIFY(failing.start({QStringLiteral("--quiet"), QStringLiteral("--fault"), QStringLiteral("/api/v1/user/checkLogin=http500")}));
        ApiClient failingClient(tokens, {failing.baseUrl()});
        AuthRepository failingAuth(failingClient, tokens);
        QVERIFY(runSync(failingAuth.isLoggedIn()));
        QVERIFY(tokens.hasToken());

        // A token the panel no longer knows gets 403: signed out.
        runSync(tokens.save(QStringLiteral("expired-token"), QStringLiteral("demo@veyra.example"), QString(), false));
        QVERIFY(!runSync(auth.isLoggedIn()));
        QVERIFY(!tokens.hasToken());
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
