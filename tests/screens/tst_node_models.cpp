/*
 * Runs NodeListModel, VisibleNodesModel and ConnectionStateSelector against a fixture client and
 * checks which signals a change produces, not just the final values. Data flows from AppState
 * through NodeListModel into VisibleNodesModel, which filters and sorts it. The models are
 * attached to the state before loadNodes() runs, so they learn about the nodes through the load
 * itself. A spy created after the load counts later changes alone, which makes the place of each
 * spy part of the test.
 */
#include "dashboard_fixture.h"
#include "run_sync.h"
#include "screens/windows/dashboard_rules.h"
#include "screens/windows/shell_status_selectors.h"
#include "screens/windows/visible_nodes_model.h"
#include "state/node_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace DashboardFixture;

namespace {

// Rows are read in model order, so comparing the result checks order as well as content. A role
// without data gives an empty string, which keeps list positions equal to row numbers.
QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, 0).data(role).toString();
    return values;
}

// A loopback port that refuses connections: bound, then released.
quint16 closedPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is read back before the destructor closes the
    // socket.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Names and hosts are picked so that "hk" matches node 1 by name and node 2 by host. All four
// share one refusing port, so no latency is measured and name order decides: Beta, Gamma, HK
// Alpha, Tokyo 1.
std::vector<std::shared_ptr<ServerNode>> regionNodes()
{
    const quint16 port = closedPort();
    auto tokyo = node(4, QStringLiteral("Tokyo 1"), QStringLiteral("日本"), port, QStringLiteral("jp1.example.test"));
    return {
        node(1, QStringLiteral("HK Alpha"), QStringLiteral("香港"), port, QStringLiteral("a.example.test")),
        node(2, QStringLiteral("Beta"), QStringLiteral("香港"), port, QStringLiteral("hk-b.example.test")),
        node(3, QStringLiteral("Gamma"), QStringLiteral("美国"), port, QStringLiteral("us.example.test")),
        tokyo,
    };
}

} // namespace

class TestNodeModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The reachable node has the name that sorts last, so its move to the top can only come from
    // its latency result.
    void latencyResultsUpdateRowsInPlaceAndReorderTheVisibleRows()
    {
        // Must stay in scope for the whole test, or Zulu's port would refuse connections like the
        // other two.
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        const quint16 refused = closedPort();
        Client client({
            node(1, QStringLiteral("Alpha"), QStringLiteral("香港"), refused),
            node(2, QStringLiteral("Bravo"), QStringLiteral("香港"), refused),
            node(3, QStringLiteral("Zulu"), QStringLiteral("日本"), listening.serverPort()),
        });
        NodeListModel nodes;
        VisibleNodesModel visible;
        // The testers are attached before any data arrives, so they check the models during the
        // load and the later reordering too.
        QAbstractItemModelTester nodesTester(&nodes, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester visibleTester(&visible, QAbstractItemModelTester::FailureReportingMode::QtTest);
        nodes.setState(&client.state);
        visible.setSourceModel(&nodes);

        QSignalSpy updates(&client.state, &AppState::nodeUpdated);
        QSignalSpy nodesReset(&nodes, &QAbstractItemModel::modelReset);
        runSync(client.state.loadNodes());
        QCOMPARE(nodes.count(), 3);
        // The number of resets during a load is not fixed here; it serves as the baseline for the
        // results that follow.
        const int resetsAfterLoad = nodesReset.count();
        // Unmeasured nodes by name until the results come in.
        QSignalSpy visibleReset(&visible, &QAbstractItemModel::modelReset);
        // All three row changes must arrive after this point, so nothing that runs the event loop
        // may be put between the load and this spy.
        QSignalSpy nodeRowChanged(&nodes, &QAbstractItemModel::dataChanged);

        QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 3, 5000);
        QCOMPARE(nodesReset.count(), resetsAfterLoad);
        // The new order has to reach the view without a reset, which would invalidate every index
        // a view holds.
        QCOMPARE(visibleReset.count(), 0);
        QCOMPARE(nodeRowChanged.count(), 3);
        // Arguments 0 and 1 are the top left and bottom right index; equal ones mean that a signal
        // covers a single row.
        for (const auto &signal : nodeRowChanged)
            QCOMPARE(signal.at(0).toModelIndex(), signal.at(1).toModelIndex());

        // The reachable node moved to the top; the others keep name order.
        QCOMPARE(column(visible, NodeListModel::NameRole),
                 (QStringList{QStringLiteral("Zulu"), QStringLiteral("Alpha"), QStringLiteral("Bravo")}));
        // Zero is accepted because a loopback connection can take less than a millisecond; -1 is
        // what a refused node reports.
        QVERIFY(visible.index(0, 0).data(NodeListModel::LatencyMsRole).toInt() >= 0);
        QCOMPARE(visible.index(1, 0).data(NodeListModel::LatencyMsRole).toInt(), -1);
    }

    void selectionTouchesOnlyTheOldAndNewRow()
    {
        Client client(regionNodes());
        NodeListModel nodes;
        QAbstractItemModelTester tester(&nodes, QAbstractItemModelTester::FailureReportingMode::QtTest);
        nodes.setState(&client.state);
        runSync(client.state.loadNodes());
        const QStringList ids = column(nodes, NodeListModel::NodeIdRole);
        // The load has already selected a node. Its position in ids is also its row, since
        // column() keeps row order.
        const int firstSelected = ids.indexOf(client.state.selectedNodeIdText());
        QVERIFY(firstSelected >= 0);
        QVERIFY(nodes.index(firstSelected).data(NodeListModel::SelectedRole).toBool());

        QSignalSpy changed(&nodes, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&nodes, &QAbstractItemModel::modelReset);
        // Two steps on, modulo four rows, is always a different row: 0 gives 2, and 3 gives 1.
        const int target = (firstSelected + 2) % nodes.count();
        client.state.selectNode(ids.at(target));

        QCOMPARE(changed.count(), 2);
        QList<int> rows;
        for (const auto &signal : changed) {
            rows << signal.at(0).toModelIndex().row();
            // Argument 2 lists the changed roles. An empty list would mean that all roles changed,
            // so it must name SelectedRole alone.
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{NodeListModel::SelectedRole});
        }
        // Sorting leaves open whether the old or the new row is announced first.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (QList<int>{std::min(firstSelected, target), std::max(firstSelected, target)}));
        QVERIFY(!nodes.index(firstSelected).data(NodeListModel::SelectedRole).toBool());
        QVERIFY(nodes.index(target).data(NodeListModel::SelectedRole).toBool());

        // The once-a-second notification touches no row.
        for (int tick = 0; tick < 5; ++tick)
            client.state.notify();
        QCOMPARE(changed.count(), 2);
        QCOMPARE(reset.count(), 0);
    }

    void filterAndRegionOptions_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("names");
        // The options begin with kAllRegions, followed by the region groups of the visible rows; a
        // chosen group stays listed even when it has none.
        QTest::addColumn<QStringList>("options");
        const QString all = DashboardRules::kAllRegions;
        const QString asia = QStringLiteral("亚洲");
        const QString americas = QStringLiteral("美洲");
        QTest::newRow("everything") << QString() << all
                                    << QStringList{QStringLiteral("Beta"), QStringLiteral("Gamma"), QStringLiteral("HK Alpha"), QStringLiteral("Tokyo 1")}
                                    << QStringList{all, asia, americas};
        // Trimmed and compared without case, the query finds HK Alpha by name and Beta by its host
        // hk-b.example.test. Both lie in 亚洲, so 美洲 drops out of the options.
        QTest::newRow("padded query in any case, name or host") << QStringLiteral("  hK ") << all
                                    << QStringList{QStringLiteral("Beta"), QStringLiteral("HK Alpha")}
                                    << QStringList{all, asia};
        QTest::newRow("region narrows the options") << QString() << americas
                                    << QStringList{QStringLiteral("Gamma")}
                                    << QStringList{all, americas};
        QTest::newRow("chosen region stays offered without matches") << QStringLiteral("tokyo") << americas
                                    << QStringList{}
                                    << QStringList{all, americas};
        // No fixture node contains 亚洲 in its own texts; the match comes from the group that 香港 and
        // 日本 belong to.
        QTest::newRow("query matches the region text") << asia << all
                                    << QStringList{QStringLiteral("Beta"), QStringLiteral("HK Alpha"), QStringLiteral("Tokyo 1")}
                                    << QStringList{all, asia};
    }

    void filterAndRegionOptions()
    {
        QFETCH(QString, query);
        QFETCH(QString, region);
        QFETCH(QStringList, names);
        QFETCH(QStringList, options);
        Client client(regionNodes());
        NodeListModel nodes;
        VisibleNodesModel visible;
        QAbstractItemModelTester tester(&visible, QAbstractItemModelTester::FailureReportingMode::QtTest);
        nodes.setState(&client.state);
        visible.setSourceModel(&nodes);
        runSync(client.state.loadNodes());
        QSignalSpy countChanged(&visible, &VisibleNodesModel::countChanged);

        visible.setQuery(query);
        visible.setRegion(region);
        QCOMPARE(column(visible, NodeListModel::NameRole), names);
        QCOMPARE(visible.regionOptions(), options);
        QCOMPARE(visible.count(), names.size());
        // Only the "everything" row keeps all four nodes and must stay silent; the other rows
        // shrink the list and must signal at least once.
        QCOMPARE(countChanged.isEmpty(), names.size() == 4);

        // Back to everything: every region is offered again.
        visible.setQuery(QString());
        visible.setRegion(DashboardRules::kAllRegions);
        QCOMPARE(visible.count(), 4);
        QCOMPARE(visible.regionOptions().size(), 3);
    }

    void aReplacedListResetsTheRows()
    {
        Client client(regionNodes());
        NodeListModel nodes;
        QAbstractItemModelTester tester(&nodes, QAbstractItemModelTester::FailureReportingMode::QtTest);
        nodes.setState(&client.state);
        runSync(client.state.loadNodes());
        // Changes what the next loadNodes() delivers; the rows already in the model stay until
        // then.
        client.repository.nodes.resize(1);
        QSignalSpy reset(&nodes, &QAbstractItemModel::modelReset);
        runSync(client.state.loadNodes());
        QVERIFY(reset.count() >= 1);
        QCOMPARE(nodes.count(), 1);
        // A late result for a row of the old list is ignored.
        Q_EMIT client.state.nodeUpdated(3);
        QCOMPARE(nodes.count(), 1);
    }

    void shellStatusFollowsTheConnectionNotTheTicks()
    {
        Client client(regionNodes());
        // Both clocks read this one variable by reference, so advancing it moves them together
        // without real waiting. It starts on a whole second, which leaves room for the 100 ms
        // steps below.
        QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000);
        client.state.setClock([&] { return now; });
        client.controller.now = [&] { return now; };
        runSync(client.state.loadNodes());
        client.state.setProxyMode(AppState::kDirectMode); // no reachability probe

        ConnectionStateSelector status;
        status.setState(&client.state);
        QSignalSpy statusSpy(&status, &AppStateSelectorBase::valueChanged);

        runSync(client.state.setConnected(true));
        QVERIFY(status.connected());
        QCOMPARE(statusSpy.count(), 1);
        QCOMPARE(client.state.proxyDurationDisplay(), QStringLiteral("00:00:00"));

        // In round 1 the notifications fall at 1000, 1100, 1200 and 1300 ms after connecting. The
        // clock then stands at 1400 and goes back by 400, so each round starts from a whole
        // second.
        for (int second = 1; second <= 3; ++second) {
            now = now.addMSecs(1000);
            for (int notification = 0; notification < 4; ++notification) {
                client.state.notify();
                now = now.addMSecs(100); // within the same second
            }
            now = now.addMSecs(-400);
            QCOMPARE(client.state.proxyDurationDisplay(), QStringLiteral("00:00:0%1").arg(second));
        }
        // Twelve notifications and three changes of the displayed duration have added no status
        // change.
        QCOMPARE(statusSpy.count(), 1);

        runSync(client.state.setConnected(false));
        QCOMPARE(statusSpy.count(), 2);
        QVERIFY(!status.connected());
        QCOMPARE(client.state.proxyDurationDisplay(), QStringLiteral("00:00:00"));
    }
};

// A QCoreApplication is enough here: sockets and timers need its event loop, but nothing needs a
// GUI.
QTEST_GUILESS_MAIN(TestNodeModels)
#include "tst_node_models.moc"
