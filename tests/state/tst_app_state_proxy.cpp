#include "api/api_client.h"
#include "api/node_repository.h"
#include "api/token_store.h"
#include "models/server_node.h"
#include "state/app_state.h"
#include "storage/key_value_store.h"

#include "run_sync.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

class NoStore : public KeyValueStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

class FixedNodes : public NodeRepository
{
public:
    FixedNodes(ApiClient &client, NodeList nodes) : NodeRepository(client), m_nodes(std::move(nodes)) {}
    QCoro::Task<NodeList> fetchNodes() override { co_return NodeList(m_nodes); }

private:
    NodeList m_nodes;
};

// Records calls; answers with `next` or throws `failure`.
class FakeController : public ProxyController
{
public:
    int starts = 0;
    int stops = 0;
    int statusReads = 0;
    ProxyStatus next;
    std::optional<ProxyException> failure;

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
        co_return ProxyStatus(next);
    }
};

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

} // namespace

class TestAppStateProxy : public QObject
{
    Q_OBJECT

    NoStore m_store;
    std::shared_ptr<KeyValueStore> m_storeRef{&m_store, [](KeyValueStore *) {}};
    TokenStore m_tokens{m_storeRef};
    ApiClient m_client{m_tokens, {QStringLiteral("http://127.0.0.1:9")}};
    QTcpServer m_listener;

    struct Rig
    {
        FakeController controller;
        std::unique_ptr<FixedNodes> nodes;
        std::unique_ptr<AppState> state;
    };
    std::unique_ptr<Rig> rig(NodeList nodes)
    {
        auto r = std::make_unique<Rig>();
        r->nodes = std::make_unique<FixedNodes>(m_client, std::move(nodes));
        AppServices services;
        services.nodeRepository = r->nodes.get();
        services.proxyController = &r->controller;
        r->state = std::make_unique<AppState>(services);
        r->state->setLatencyProbe(LatencyProbe(500ms));
        runSync(r->state->loadNodes());
        return r;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_listener.listen(QHostAddress::LocalHost, 0)); }

    void noNodeRefusesToStart()
    {
        auto r = rig({});
        QSignalSpy spy(r->state.get(), &AppState::changed);
        runSync(r->state->setConnected(true));
        QCOMPARE(r->state->proxyErrorText(), QStringLiteral("未选择可启动的节点"));
        QVERIFY(!r->state->connected());
        QCOMPARE(r->controller.starts, 0);
        QCOMPARE(spy.count(), 1); // once, at the end
    }

    void unreachableNodeNeverReachesTheController()
    {
        const quint16 port = refusingPort();
        auto r = rig({loopbackNode(1, port)});
        runSync(r->state->setConnected(true));
        QCOMPARE(r->state->proxyErrorText(), QStringLiteral("节点不可达: 127.0.0.1:%1").arg(port));
        QCOMPARE(r->controller.starts, 0);
    }

    void directModeSkipsTheProbe()
    {
        auto r = rig({loopbackNode(1, refusingPort())});
        r->state->setProxyMode(AppState::kDirectMode);
        r->controller.next.running = true;
        r->controller.next.startedAt = QDateTime::currentDateTime();
        runSync(r->state->setConnected(true));
        QCOMPARE(r->controller.starts, 1);
        QVERIFY(r->state->connected());
        QCOMPARE(r->state->proxyErrorText(), QString());
    }

    void controllerFailureIsComposed()
    {
        auto r = rig({loopbackNode(1, m_listener.serverPort())});
        r->controller.failure = ProxyException(QStringLiteral("CORE_EXITED"), ProxyException::_readableForCode(QStringLiteral("CORE_EXITED")),
                                               QStringLiteral("Core exited with code 1"));
        runSync(r->state->setConnected(true));
        QCOMPARE(r->state->proxyErrorText(),
                 QStringLiteral("启动代理失败 [CORE_EXITED]：Orlivo-Core 启动后立即退出：Core exited with code 1"));
        QVERIFY(!r->state->connected());
        QVERIFY(!r->state->proxyTickerActive());
    }

    void tickerSyncsEveryFifthTickAndStopClearsTheError()
    {
        auto r = rig({loopbackNode(1, m_listener.serverPort())});
        r->state->setTickInterval(20ms);
        r->controller.next.running = true;
        r->controller.next.startedAt = QDateTime::currentDateTime();
        runSync(r->state->setConnected(true));
        QVERIFY(r->state->connected());
        QVERIFY(r->state->proxyTickerActive());
        QTRY_VERIFY(r->state->proxyTickCount() >= 10);
        // Ticks 5 and 10 (and maybe 15) asked the controller, no other tick did.
        QVERIFY(r->controller.statusReads >= 2 && r->controller.statusReads <= r->state->proxyTickCount() / 5);

        r->controller.next = ProxyStatus{};
        r->controller.next.errorCode = QStringLiteral("CORE_EXITED"); // left over from the core's exit
        runSync(r->state->setConnected(false));
        QVERIFY(!r->state->connected());
        QCOMPARE(r->state->proxyErrorText(), QString());
        QVERIFY(!r->state->proxyTickerActive());
        QCOMPARE(r->state->proxyTickCount(), 0);
        QCOMPARE(r->state->proxyDurationDisplay(), QStringLiteral("00:00:00"));
    }
};

QTEST_GUILESS_MAIN(TestAppStateProxy)
#include "tst_app_state_proxy.moc"
