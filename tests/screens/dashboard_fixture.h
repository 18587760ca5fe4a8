#pragma once

#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/node_repository.h"
#include "api/token_store.h"
#include "models/node_inference.h"
#include "models/server_node.h"
#include "services/latency_probe.h"
#include "services/proxy_controller.h"
#include "state/app_state.h"
#include "storage/key_value_store.h"

#include <QDateTime>

#include <memory>
#include <vector>

// The client's state over fixed nodes and a proxy that starts at once; no
// panel and no core. Every address is on 127.0.0.1.
namespace DashboardFixture {

class EmptyStore : public KeyValueStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

class FixedNodeRepository : public NodeRepository
{
public:
    FixedNodeRepository(ApiClient &client, std::vector<std::shared_ptr<ServerNode>> nodes)
        : NodeRepository(client), nodes(std::move(nodes))
    {
    }
    QCoro::Task<std::vector<std::shared_ptr<ServerNode>>> fetchNodes() override
    {
        ++fetches;
        if (fails)
            throw ApiException(QStringLiteral("节点加载失败"), QStringLiteral("API_ERROR"), 500);
        // A fresh copy per fetch, as the panel would hand out.
        std::vector<std::shared_ptr<ServerNode>> copy;
        for (const auto &node : nodes)
            copy.push_back(std::make_shared<ServerNode>(*node));
        co_return copy;
    }
    std::vector<std::shared_ptr<ServerNode>> nodes;
    bool fails = false;
    int fetches = 0;
};

// Starts and stops instantly; traffic grows by a fixed step per status call
// (none with zero steps: a connection nobody uses).
// Returns copies: QCoro's co_return moves from an lvalue it is given.
class RunningProxyController : public ProxyController
{
public:
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    ProxyStatus current;
    qint64 uplinkStep = 4096;
    qint64 downlinkStep = 65536;

    QCoro::Task<ProxyStatus> start(const ServerNode &, QString, std::optional<QString>) override
    {
        current = ProxyStatus{};
        current.running = true;
        current.startedAt = now();
        co_return ProxyStatus(current);
    }
    QCoro::Task<ProxyStatus> stop() override
    {
        current = ProxyStatus{};
        co_return ProxyStatus(current);
    }
    QCoro::Task<ProxyStatus> status() override
    {
        if (current.running) {
            current.uplinkBytes += uplinkStep;
            current.downlinkBytes += downlinkStep;
        }
        co_return ProxyStatus(current);
    }
};

// Lets a test send the notification the proxy ticker sends.
class TestAppState : public AppState
{
public:
    using AppState::AppState;
    using AppState::notify;
};

// `place` is a country or city as the panel's node names carry it (香港,
// 日本, 美国 …); region and country code come from it as the model infers them.
inline std::shared_ptr<ServerNode> node(int id, const QString &name, const QString &place, int port,
                                        const QString &host = QStringLiteral("127.0.0.1"))
{
    auto node = std::make_shared<ServerNode>();
    node->id = id;
    node->name = name;
    node->host = host;
    node->port = port;
    node->type = QStringLiteral("vless");
    node->region = NodeInference::regionFromName(place);
    node->iso = NodeInference::isoFromName(place);
    return node;
}

// Everything AppState needs, wired together; `Controller` runs the proxy.
template <typename Controller = RunningProxyController>
struct BasicClient
{
    explicit BasicClient(std::vector<std::shared_ptr<ServerNode>> nodes)
        : tokens(std::make_shared<EmptyStore>())
        , api(tokens, {})
        , repository(api, std::move(nodes))
        , state(services())
    {
        state.setLatencyProbe(LatencyProbe(std::chrono::milliseconds(500), 4));
        // The tests send ticker notifications themselves.
        state.setTickInterval(std::chrono::hours(1));
    }

    AppServices services()
    {
        AppServices services;
        services.nodeRepository = &repository;
        services.proxyController = &controller;
        services.tokenStore = &tokens;
        return services;
    }

    TokenStore tokens;
    ApiClient api;
    FixedNodeRepository repository;
    Controller controller;
    TestAppState state;
};
using Client = BasicClient<>;

} // namespace DashboardFixture
