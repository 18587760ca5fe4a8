/*
 * Checks what loading the node list does to AppState: the order the nodes end up in and which one
 * is selected. A fake repository hands out a fixed list, and runSync drives loadNodes to its end
 * so the assertions see the settled state. AppServices holds plain pointers, so each test declares
 * the repository before the state that uses it.
 */
#include "api/api_client.h"
#include "api/node_repository.h"
#include "api/token_store.h"
#include "models/server_node.h"
#include "state/app_state.h"
#include "storage/key_value_store.h"

#include "run_sync.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Remembers nothing: reads find no value and writes are dropped, so the token store over it has no
// saved login.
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
    FixedNodes(ApiClient &client, NodeList nodes) : NodeRepository(client), nodes(std::move(nodes)) {}
    // Copies the list but not the nodes, which are shared pointers, so repeated loads would hand
    // out the same node objects.
    QCoro::Task<NodeList> fetchNodes() override { co_return NodeList(nodes); }
    NodeList nodes;
};

// No host: probing reports each of them unreachable at once, without a network.
std::shared_ptr<ServerNode> node(int id, const QString &name, const QString &region)
{
    auto node = std::make_shared<ServerNode>();
    node->id = id;
    node->name = name;
    node->region = region;
    return node;
}

// In the panel's order; sorted, the ids read 7 2 8 1 5 6 4 3.
NodeList panelOrder()
{
    // Regions rank 亚洲, 欧洲, 美洲, 大洋洲, 其他, then unlisted labels. Within 亚洲 the first letters decide
    // by code: H is 0x48, T is 0x54 and h is 0x68, which gives HK, Tokyo, hk, or ids 7, 2, 8.
    return {
        node(1, QStringLiteral("Berlin"), QStringLiteral("欧洲")),
        node(2, QStringLiteral("Tokyo"), QStringLiteral("亚洲")),
        node(3, QStringLiteral("Alpha"), QStringLiteral("火星")), // a label outside the order goes last
        node(4, QStringLiteral("Zed"), QStringLiteral("其他")),
        node(5, QStringLiteral("New York"), QStringLiteral("美洲")),
        node(6, QStringLiteral("Sydney"), QStringLiteral("大洋洲")),
        node(7, QStringLiteral("HK"), QStringLiteral("亚洲")),
        node(8, QStringLiteral("hk"), QStringLiteral("亚洲")), // code-unit order: lower case after upper
    };
}

// Gives an empty list both when nothing has been loaded and when the loaded list is empty.
QStringList ids(const AppState &state)
{
    QStringList result;
    if (const NodeList *list = state.nodes().data()) {
        for (const auto &entry : *list)
            result << entry->idStr();
    }
    return result;
}

} // namespace

class TestAppStateNodes : public QObject
{
    Q_OBJECT

    NoStore m_store;
    // The deleter does nothing because the store is a member of this class, not a heap object. The
    // store is declared first so that it outlives the token store pointing at it.
    TokenStore m_tokens{std::shared_ptr<KeyValueStore>(&m_store, [](KeyValueStore *) {})};
    ApiClient m_client{m_tokens, {QStringLiteral("http://127.0.0.1:9")}};

private Q_SLOTS:
    void sortedByRegionOrderThenName()
    {
        FixedNodes repository(m_client, panelOrder());
        AppServices services;
        services.nodeRepository = &repository;
        AppState state(services);
        runSync(state.loadNodes());
        QCOMPARE(ids(state), (QStringList{"7", "2", "8", "1", "5", "6", "4", "3"}));
    }

    void selectionAfterALoad_data()
    {
        QTest::addColumn<QString>("selected"); // empty: none
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("selectedAfter"); // empty: none
        QTest::newRow("a selection still listed stays") << "5" << false << "5";
        QTest::newRow("a vanished selection goes to the first after sorting") << "99" << false << "7";
        QTest::newRow("no selection takes the first after sorting") << "" << false << "7";
        // The old id must not survive a load that no longer contains it, even with nothing to
        // replace it.
        QTest::newRow("an empty list selects nothing") << "5" << true << "";
    }

    void selectionAfterALoad()
    {
        QFETCH(QString, selected);
        QFETCH(bool, empty);
        QFETCH(QString, selectedAfter);
        FixedNodes repository(m_client, empty ? NodeList{} : panelOrder());
        AppServices services;
        services.nodeRepository = &repository;
        AppState state(services);
        // For an empty column the setter is not called at all, which keeps the initial state of no
        // selection instead of selecting an empty id.
        if (!selected.isEmpty())
            state.selectNode(selected);
        runSync(state.loadNodes());
        QCOMPARE(state.selectedNodeId().value_or(QString()), selectedAfter);
        // The line above treats an absent id and an empty one alike; this one tells them apart.
        QCOMPARE(state.selectedNodeId().has_value(), !selectedAfter.isEmpty());
        // The node object has to agree with the id, and is null when nothing is selected.
        const std::shared_ptr<ServerNode> chosen = state.selectedNode();
        QCOMPARE(chosen ? chosen->idStr() : QString(), selectedAfter);
    }
};

QTEST_GUILESS_MAIN(TestAppStateNodes)
#include "tst_app_state_nodes.moc"
