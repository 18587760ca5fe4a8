// The nodes screen: its rows by region and latency, the region filter, the
// current node and the view over them.
#include "../screens/dashboard_fixture.h"
#include "run_sync.h"
#include "screens/nodes_screen_selector.h"
#include "screens/region_nodes_model.h"
#include "state/node_list_model.h"
#include "view_harness.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <set>

using namespace DashboardFixture;

namespace {

// Checks how the node rows are grouped, sorted and filtered, first on the bare models and then in
// the nodes screen. Nodes come from the state through NodeListModel into RegionNodesModel, which
// adds the region filter and the order by latency; NodesScreenSelector gives the current node
// beside them. Loading also starts a probe of each node, so most nodes get a port from
// closedPort(): its server closes on return, and a connection to that port is refused. With those
// probes failing, a test can set latencies by hand once they have finished.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The nodes are given out of order on purpose of the sorting checks: 德国 is in 欧洲, 日本 and 香港 are in
// 亚洲, 美国 is in 美洲. Zeta has to stay first, because the reload test removes the first node to empty
// 欧洲.
std::vector<std::shared_ptr<ServerNode>> worldNodes(quint16 port)
{
    return {
        node(1, QStringLiteral("Zeta"), QStringLiteral("德国"), port),
        node(2, QStringLiteral("Alpha"), QStringLiteral("日本"), port),
        node(3, QStringLiteral("Beta"), QStringLiteral("香港"), port),
        node(4, QStringLiteral("Gamma"), QStringLiteral("美国"), port),
        node(5, QStringLiteral("Delta"), QStringLiteral("日本"), port),
    };
}

// Reads through the base model class, so it serves the model made in a test as well as the one
// found inside the QML screen.
QStringList names(const QAbstractItemModel &model)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, 0).data(NodeListModel::NameRole).toString();
    return values;
}

// Loads the nodes and lets the (refused) probes finish, so that latencies set
// by the test stay.
void loadAndProbe(Client &client)
{
    // The spy exists before the load, so a probe that ends early is counted too.
    QSignalSpy updates(&client.state, &AppState::nodeUpdated);
    runSync(client.state.loadNodes());
    // One update is awaited for each loaded node; a test that goes on sooner could have its
    // latency overwritten by a late probe.
    const int count = int(client.state.nodes().data()->size());
    QTRY_COMPARE_WITH_TIMEOUT(updates.count(), count, 5000);
}

// Changes the shared node in place and then sends the signals by hand. The row sent is the index
// in the state's list, not the row in the sorted model. A name that is not in the list changes
// nothing.
void setLatency(Client &client, const QString &name, std::optional<int> ms)
{
    const NodeList &list = *client.state.nodes().data();
    for (size_t row = 0; row < list.size(); ++row) {
        if (list[row]->name == name) {
            list[row]->latencyMs = ms;
            Q_EMIT client.state.nodeUpdated(int(row));
            client.state.notify();
        }
    }
}

} // namespace

class TestNodesScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regionsInOrderAndLatencyInsideThem()
    {
        Client client(worldNodes(closedPort()));
        NodeListModel nodes;
        RegionNodesModel rows;
        // The tester watches the model's signals through all the changes below and reports a
        // broken row move or reset as a failure of this test.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        nodes.setState(&client.state);
        rows.setSourceModel(&nodes);
        loadAndProbe(client);

        QCOMPARE(rows.regionChips(), (QStringList{"全部", "亚洲", "欧洲", "美洲"}));
        // Nothing is measured yet, so the names decide inside a region: Alpha, Beta, Delta in 亚洲,
        // then Zeta, then Gamma.
        QCOMPARE(names(rows), (QStringList{"Alpha", "Beta", "Delta", "Zeta", "Gamma"}));
        setLatency(client, QStringLiteral("Beta"), 120);
        setLatency(client, QStringLiteral("Delta"), 40);
        // Gamma becomes the fastest node of all with 10 ms and still stays last, because latency
        // sorts only inside a region.
        setLatency(client, QStringLiteral("Gamma"), 10);
        // Fastest first inside each region; unmeasured last; regions keep their order.
        QCOMPARE(names(rows), (QStringList{"Delta", "Beta", "Alpha", "Zeta", "Gamma"}));

        // Switching the sorting off ignores the latencies but does not lose them: switched on
        // again, Delta leads with its 40 ms.
        rows.setSortByLatency(false);
        QCOMPARE(names(rows), (QStringList{"Alpha", "Beta", "Delta", "Zeta", "Gamma"}));
        rows.setSortByLatency(true);
        QCOMPARE(names(rows).first(), QStringLiteral("Delta"));
    }

    // A refresh empties the list until its answer comes; the chosen region
    // falls back only when the answer no longer has it.
    void chosenRegionAcrossAReload_data()
    {
        QTest::addColumn<bool>("dropEurope");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<int>("rowCount");
        // The chips list 全部 and the regions that have a node. 欧洲 holds Zeta alone, hence 1 row;
        // without Zeta the filter falls back to 全部 with the 4 others; a failed reload leaves no
        // rows.
        QTest::newRow("still present") << false << false << "欧洲" << QStringList{"全部", "亚洲", "欧洲", "美洲"} << 1;
        QTest::newRow("disappeared") << true << false << "全部" << QStringList{"全部", "亚洲", "美洲"} << 4;
        QTest::newRow("reload failed") << false << true << "全部" << QStringList{"全部"} << 0;
    }

    void chosenRegionAcrossAReload()
    {
        QFETCH(bool, dropEurope);
        QFETCH(bool, fails);
        QFETCH(QString, region);
        QFETCH(QStringList, chips);
        QFETCH(int, rowCount);
        Client client(worldNodes(closedPort()));
        NodeListModel nodes;
        RegionNodesModel rows;
        nodes.setState(&client.state);
        rows.setSourceModel(&nodes);
        // The probes are not awaited here, since neither the chips nor the row counts depend on a
        // latency.
        runSync(client.state.loadNodes());

        rows.setRegion(QStringLiteral("欧洲"));
        QCOMPARE(names(rows), QStringList{"Zeta"});
        // Made after the region was chosen, so it counts only what the reload does.
        QSignalSpy regionChanges(&rows, &RegionNodesModel::regionChanged);

        if (dropEurope)
            client.repository.nodes.erase(client.repository.nodes.begin()); // Zeta goes
        client.repository.fails = fails;
        runSync(client.state.loadNodes());
        QCOMPARE(rows.region(), region);
        // Keeping the region must not signal at all, not even while the list is empty between
        // request and answer; falling back signals once.
        QCOMPARE(regionChanges.count(), region == QStringLiteral("欧洲") ? 0 : 1);
        QCOMPARE(rows.regionChips(), chips);
        QCOMPARE(rows.count(), rowCount);
    }

    // A selection that matches no node still gives the card a node to show: the first one of the
    // state's list.
    void currentNodeFallsBackToTheFirst()
    {
        Client client(worldNodes(closedPort()));
        NodesScreenSelector selector;
        selector.setState(&client.state);
        QVERIFY(!selector.hasValue());
        runSync(client.state.loadNodes());
        QVERIFY(selector.hasValue());
        // Zeta was handed over first, but the state orders its list by region and then name, which
        // puts Alpha in front.
        QCOMPARE(selector.currentName(), QStringLiteral("Alpha"));

        client.state.selectNode(QStringLiteral("999"));
        QVERIFY(selector.hasCurrent());
        QCOMPARE(selector.currentName(), QStringLiteral("Alpha"));
        NodeListModel nodes;
        nodes.setState(&client.state);
        // The fallback concerns the card alone: no row is marked as selected for an id that is not
        // in the list.
        for (int row = 0; row < nodes.rowCount(); ++row)
            QVERIFY(!nodes.index(row).data(NodeListModel::SelectedRole).toBool());

        // A latency of the current node arriving reaches the card.
        QSignalSpy changes(&selector, &AppStateSelectorBase::valueChanged);
        setLatency(client, QStringLiteral("Alpha"), 75);
        QCOMPARE(selector.currentLatencyMs(), 75);
        QVERIFY(!changes.isEmpty());
        changes.clear();
        // The selector compares its new value with the old one, so a notification without a change
        // is not passed on.
        client.state.notify(); // nothing changed
        QVERIFY(changes.isEmpty());
    }

    void screenShowsSectionsAndKeepsRowsWhileLatenciesArrive()
    {
        // This server stays open, so the probe of Zulu connects and yields a latency while the
        // other five are refused.
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        auto nodes = worldNodes(closedPort());
        nodes.push_back(node(6, QStringLiteral("Zulu"), QStringLiteral("德国"), listening.serverPort()));
        Client client(nodes);
        ViewHarness view(QStringLiteral("qrc:/qt/qml/Veyra/screens/NodesScreen.qml"), client.state);
        QVERIFY(view.root);
        QSignalSpy updates(&client.state, &AppState::nodeUpdated);
        runSync(client.state.loadNodes());
        view.settle();

        // Collects the row items by address. Comparing two such sets tells whether the same items
        // are still in use, whatever their order.
        auto rowsNow = [&] {
            std::set<QQuickItem *> rows;
            for (QQuickItem *row : view.findAll(QStringLiteral("regionNodeRow")))
                rows.insert(row);
            return rows;
        };
        const std::set<QQuickItem *> before = rowsNow();
        QCOMPARE(int(before.size()), 6);
        QVERIFY(view.find(QStringLiteral("currentNodeCard"))->isVisible());

        // Zulu answers and moves ahead of Zeta, in place.
        QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 6, 5000);
        view.settle();
        auto *rows = view.find<QAbstractItemModel>(QStringLiteral("regionNodes"));
        // Zulu and Zeta share 欧洲; Zulu is measured and Zeta is not, so Zulu comes first although
        // its name sorts later.
        QCOMPARE(names(*rows), (QStringList{"Alpha", "Beta", "Delta", "Zulu", "Zeta", "Gamma"}));
        // Equal sets mean that the rows were moved and not built again, as a model reset would do.
        QCOMPARE(rowsNow(), before);

        // Tapping a row chooses its node.
        QQuickItem *gamma = nullptr;
        for (QQuickItem *row : before) {
            if (row->property("name").toString() == QLatin1String("Gamma"))
                gamma = row;
        }
        view.click(gamma);
        QCOMPARE(client.state.selectedNodeIdText(), QStringLiteral("4"));
        QCOMPARE(view.find(QStringLiteral("currentNodeName"))->property("text").toString(), QStringLiteral("Gamma"));

        // The region chip narrows the list to one section.
        QQuickItem *americas = nullptr;
        for (QQuickItem *chip : view.find(QStringLiteral("regionChips"))->childItems()) {
            if (chip->property("modelData").toString() == QStringLiteral("美洲"))
                americas = chip;
        }
        view.click(americas);
        QCOMPARE(rows->property("region").toString(), QStringLiteral("美洲"));
        QCOMPARE(view.findAll(QStringLiteral("regionNodeRow")).size(), 1);

        // Sorting off keeps the state's order (region, then name).
        view.click(view.find(QStringLiteral("regionChips"))->childItems().first());
        view.click(view.find(QStringLiteral("sortToggle")));
        // Zulu drops behind Zeta again, since without the sorting its latency no longer counts.
        QCOMPARE(names(*rows), (QStringList{"Alpha", "Beta", "Delta", "Zeta", "Zulu", "Gamma"}));
        QCOMPARE(rows->property("sortByLatency").toBool(), false);
    }

    void anEmptyListShowsOnlyTheEmptyView()
    {
        Client client({});
        ViewHarness view(QStringLiteral("qrc:/qt/qml/Veyra/screens/NodesScreen.qml"), client.state);
        runSync(client.state.loadNodes());
        view.settle();
        // findAll() skips invisible items, so a card that exists but is hidden passes as well.
        QVERIFY(view.findAll(QStringLiteral("currentNodeCard")).isEmpty());
        QVERIFY(view.findAll(QStringLiteral("filterCard")).isEmpty());
        QCOMPARE(view.find(QStringLiteral("nodesAsyncView"))->property("mode").toString(), QStringLiteral("empty"));
    }
};

QTEST_MAIN(TestNodesScreen)
#include "tst_nodes_screen.moc"
