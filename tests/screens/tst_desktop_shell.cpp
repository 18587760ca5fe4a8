/*
 * Loads the dashboard and the desktop shell from their QML resources and drives them over a real
 * AppState with fixed nodes and a proxy that starts at once. A test builds a Client, puts a View
 * over its state, changes the state or a QML property, lets the events settle and then reads items
 * back by objectName. The Client is built before the View, so the state outlives the items bound
 * to it. Time is a local variable behind the state's clock, which lets a test move seconds without
 * waiting for them. Node addresses are loopback ports, either closed or listened on by the test.
 */
#include "app/app_scope.h"
#include "app/message_bar.h"
#include "components/shadow_image_provider.h"
#include "dashboard_fixture.h"
#include "run_sync.h"
#include "state/node_list_model.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <set>

using namespace DashboardFixture;

namespace {

const QString kShellUrl = QStringLiteral("qrc:/qt/qml/Veyra/screens/windows/DesktopShell.qml");
const QString kDashboardUrl = QStringLiteral("qrc:/qt/qml/Veyra/screens/windows/WindowsDashboardScreen.qml");

// Port 0 lets the system choose a free port. The server closes when the function returns, so a
// later connection to that port finds no listener.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Numbers are padded to two digits, so that sorting by name keeps the number order: Node 02 comes
// before Node 10. All the nodes share one port, so they are reachable or unreachable together.
std::vector<std::shared_ptr<ServerNode>> manyNodes(int count, quint16 port)
{
    std::vector<std::shared_ptr<ServerNode>> nodes;
    for (int i = 1; i <= count; ++i)
        nodes.push_back(node(i, QStringLiteral("Node %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("香港"), port));
    return nodes;
}

// One view of the client in an offscreen window.
class View
{
public:
    View(const QString &url, AppState &state, QSize size = {1280, 800})
    {
        // The state and the image provider are registered before the component is created, so they
        // are in place when its bindings first run.
        AppScope::provide(&state);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine takes ownership of the provider.
        engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
        QQmlComponent component(&engine, QUrl(url));
        // Null when the QML fails to load or its root is no Item. The constructor goes on without
        // it, so tests check view.root before relying on it.
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qWarning().noquote() << component.errorString();
        window.resize(size);
        if (root) {
            // This sets the visual parent and leaves ownership with the unique_ptr. The size is
            // then given by hand, as an item does not follow its window by itself.
            root->setParentItem(window.contentItem());
            root->setSize(size);
        }
        window.show();
    }
    // The items go first, while the window and the engine they use still exist.
    ~View() { root.reset(); }

    template <typename T = QQuickItem>
    T *find(const QString &name) const
    {
        // Searches QObject children, so it also finds hidden items; null therefore means that the
        // item was not created, not that it is invisible.
        return root ? root->findChild<T *>(name) : nullptr;
    }
    // Visible items by name, through the item tree (delegates have no QObject parent).
    QList<QQuickItem *> findAll(const QString &name) const
    {
        // Needs a root. The list is used as a stack, so the result is in no useful order and
        // callers should treat it as a set.
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{root.get()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            // Skips the whole subtree, since the children of an invisible item are not visible
            // either.
            if (!item->isVisible())
                continue;
            if (item->objectName() == name)
                found << item;
            pending << item->childItems();
        }
        return found;
    }
    // Gives bindings, delegates and short timers at least 5 × 20 ms. It waits for no condition, so
    // results that come over the network are awaited with QTRY_COMPARE instead.
    void settle() const
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    }
    void resize(QSize size)
    {
        window.resize(size);
        root->setSize(size);
        settle();
    }

    // Members are destroyed in reverse order, so the engine must stay first: the window and the
    // items go before it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// A missing item yields a marker text, so the comparison fails with a readable message instead of
// a null access.
QString text(QObject *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

class TestDesktopShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows must survive clock ticks and reordering: the list may move a delegate but not build it
    // again.
    void tickerLeavesNodeRowsAlone()
    {
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        auto nodes = manyNodes(8, closedPort());
        // The one reachable node sorts last by name, so it can reach the top just by its measured
        // latency.
        nodes.push_back(node(99, QStringLiteral("Zulu"), QStringLiteral("日本"), listening.serverPort()));
        Client client(nodes);
        QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000);
        // The clock reads now by reference, so advancing the variable advances the state's time.
        client.state.setClock([&] { return now; });
        View view(kDashboardUrl, client.state);
        QVERIFY(view.root);
        // Connected before loading, because probe results can arrive as soon as the nodes are
        // there.
        QSignalSpy updates(&client.state, &AppState::nodeUpdated);
        runSync(client.state.loadNodes());
        view.settle();

        // Collects the row objects by address. Being a set it ignores position, so a moved row
        // still compares equal and a rebuilt one does not.
        auto rowsNow = [&] {
            std::set<QObject *> rows;
            for (QQuickItem *row : view.findAll(QStringLiteral("nodeRow")))
                rows.insert(row);
            return rows;
        };
        // 292 / 57 is about 5.1, so five rows fit and a sixth is partly in sight.
        const std::set<QObject *> before = rowsNow();
        // The rows in sight (292 px of 57 px rows), none built ahead of a scroll.
        QCOMPARE(int(before.size()), 6);
        // A QPointer turns null when its object is deleted. That catches a row that was destroyed
        // and replaced by a new one at the same address, which the set of raw pointers would miss.
        std::vector<QPointer<QObject>> guards(before.begin(), before.end());

        // Latency results arrive: the reachable node moves to the top in place.
        QTRY_COMPARE_WITH_TIMEOUT(updates.count(), 9, 5000);
        view.settle();
        auto *visible = view.find<QAbstractItemModel>(QStringLiteral("visibleNodes"));
        QVERIFY(visible);
        QCOMPARE(visible->index(0, 0).data(NodeListModel::NameRole).toString(), QStringLiteral("Zulu"));

        client.state.setProxyMode(AppState::kDirectMode);
        runSync(client.state.setConnected(true));
        // Ten simulated seconds, each followed by the notification that the ticker would send; the
        // fixture's own tick interval is an hour and does not interfere.
        for (int tick = 0; tick < 10; ++tick) {
            now = now.addSecs(1);
            client.state.notify();
            view.settle();
        }
        QCOMPARE(text(view.find(QStringLiteral("headerStateText"))), QStringLiteral("已连接"));

        // A late result moves a row to the top, as the probing does.
        const auto &list = *client.state.nodes().data();
        // The node is changed in place behind the state's back, so the test must send nodeUpdated
        // itself. The signal carries the position in the state's list and not the node's id. With
        // 0 ms the node beats Zulu, and even a tie would go to "Node 05" by name.
        const auto late = std::find_if(list.begin(), list.end(), [](const auto &n) { return n->id == 5; });
        (*late)->latencyMs = 0;
        Q_EMIT client.state.nodeUpdated(int(late - list.begin()));
        view.settle();
        QCOMPARE(visible->index(0, 0).data(NodeListModel::NameRole).toString(), QStringLiteral("Node 05"));
        // No row was deleted on the way, and below, the same six objects are still the ones in
        // sight.
        for (const auto &guard : guards)
            QVERIFY(guard);
        QCOMPARE(rowsNow(), before);
    }

    // An empty node list must show the hint in place of the list and leave neither button usable.
    void emptyDashboard()
    {
        Client client({});
        View view(kDashboardUrl, client.state);
        QVERIFY(view.root);
        runSync(client.state.loadNodes());
        view.settle();

        QCOMPARE(text(view.find(QStringLiteral("mapTitle"))), QStringLiteral("未选择节点"));
        QVERIFY(view.find(QStringLiteral("noNodesText"))->isVisible());
        QVERIFY(!view.find(QStringLiteral("nodeList"))->isVisible());
        QVERIFY(!view.find(QStringLiteral("startButton"))->isEnabled());
        QVERIFY(!view.find(QStringLiteral("stopButton"))->isEnabled());
        // Metric cards are recognized by having a caption property. Each adds its value and
        // caption, so the first four texts are the first two cards.
        QStringList metricTexts;
        for (QQuickItem *item : view.root->findChildren<QQuickItem *>())
            if (item->metaObject()->indexOfProperty("caption") >= 0)
                metricTexts << item->property("value").toString() << item->property("caption").toString();
        QCOMPARE(metricTexts.mid(0, 4), (QStringList{QStringLiteral("未选择"), QStringLiteral("请选择可用节点"),
                                                      QStringLiteral("--"), QStringLiteral("网络延迟")}));
    }

    void failedStartIsShownAndLeavesTheButtons()
    {
        // Kept in a variable because the expected message names the port.
        const quint16 refused = closedPort();
        Client client({node(5, QStringLiteral("Down"), QStringLiteral("香港"), refused)});
        View view(kDashboardUrl, client.state);
        runSync(client.state.loadNodes());
        view.settle();
        auto *start = view.find(QStringLiteral("startButton"));
        QVERIFY(start->isEnabled());

        // Calls the QML button's function by name. The refusal comes back later through the event
        // loop, so the error text is polled for up to five seconds.
        QMetaObject::invokeMethod(start, "trigger");
        const QString expected = QStringLiteral("节点不可达: 127.0.0.1:") + QString::number(refused);
        QTRY_COMPARE_WITH_TIMEOUT(client.state.proxyErrorText(), expected, 5000);
        view.settle();
        QCOMPARE(text(view.find(QStringLiteral("headerNoteText"))), expected);
        // The singleton belongs to this view's engine, so this is the very object its QML uses.
        auto *bar = view.engine.singletonInstance<MessageBar *>(qmlTypeId("Veyra", 1, 0, "MessageBar"));
        QVERIFY(bar);
        QCOMPARE(bar->text(), expected);
        QVERIFY(bar->shown());
        // After the failure the button is back at its start label and can be pressed again, while
        // there is nothing to stop.
        QVERIFY(start->isEnabled());
        QCOMPARE(start->property("label").toString(), QStringLiteral("启动"));
        QVERIFY(!view.find(QStringLiteral("stopButton"))->isEnabled());
    }

    // Widths on both sides of the two switches, 720 and 960. A width of 0 stands for no sidebar.
    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sidebarShown");
        QTest::addColumn<int>("sidebarWidth");
        QTest::newRow("719: compact shell") << 719 << false << 0;
        QTest::newRow("720: icon sidebar") << 720 << true << 82;
        QTest::newRow("959: icon sidebar") << 959 << true << 82;
        QTest::newRow("960: full sidebar") << 960 << true << 216;
    }

    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sidebarShown);
        QFETCH(int, sidebarWidth);
        Client client({});
        View view(kShellUrl, client.state, {width, 700});
        QVERIFY(view.root);
        view.settle();
        auto *sidebar = view.find(QStringLiteral("sidebar"));
        // Null checks are enough here, since the layout not in use is not created at all; the
        // dashboard likewise exists just beside a sidebar.
        QCOMPARE(sidebar != nullptr, sidebarShown);
        if (sidebarShown)
            QCOMPARE(int(sidebar->width()), sidebarWidth);
        QCOMPARE(view.find(QStringLiteral("compactShell")) != nullptr, !sidebarShown);
        QCOMPARE(view.find(QStringLiteral("windowsDashboard")) != nullptr, sidebarShown);
        // The duration line belongs to the full sidebar only.
        QCOMPARE(view.find(QStringLiteral("sidebarDurationText")) != nullptr, sidebarWidth == 216);
    }

    void sidebarRunningTimeMovesWithTheTicks()
    {
        Client client(manyNodes(2, closedPort()));
        QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000);
        client.state.setClock([&] { return now; });
        // The controller stamps startedAt from the same variable the state reads. With two
        // separate clocks the running time would not begin at zero.
        client.controller.now = [&] { return now; };
        client.state.setProxyMode(AppState::kDirectMode);
        View view(kShellUrl, client.state, {1280, 800});
        QVERIFY(view.root);
        runSync(client.state.loadNodes());
        runSync(client.state.setConnected(true));
        view.settle();
        QCOMPARE(text(view.find(QStringLiteral("sidebarStateText"))), QStringLiteral("已连接"));

        // One second forward and one notification per round: the text goes 00:00:01, 00:00:02,
        // 00:00:03. The pattern holds a single digit, so the loop must stay below ten.
        for (int second = 1; second <= 3; ++second) {
            now = now.addSecs(1);
            client.state.notify();
            view.settle();
            QCOMPARE(text(view.find(QStringLiteral("sidebarDurationText"))), QStringLiteral("00:00:0%1").arg(second));
        }
    }

    void leavingTheDashboardDiscardsItsFilters()
    {
        Client client(manyNodes(3, closedPort()));
        View view(kShellUrl, client.state);
        runSync(client.state.loadNodes());
        view.settle();
        auto *search = view.find(QStringLiteral("nodeSearchField"));
        // One of the three names contains this text, so the filtered model shrinks to one row.
        search->setProperty("text", QStringLiteral("Node 02"));
        view.settle();
        QCOMPARE(view.find<QAbstractItemModel>(QStringLiteral("visibleNodes"))->rowCount(), 1);

        // Choosing another entry destroys the dashboard rather than hiding it, which is what
        // discards its filters.
        view.root->setProperty("selectedIndex", 1);
        view.settle();
        QVERIFY(!view.find(QStringLiteral("windowsDashboard")));
        view.root->setProperty("selectedIndex", 3); // an embedded screen of its own
        view.settle();
        QCOMPARE(view.find(QStringLiteral("desktopContent"))->property("status").toInt(), 1); // Loader.Ready
        view.root->setProperty("selectedIndex", 0);
        view.settle();
        // The field is looked up again, because the earlier pointer belonged to the destroyed
        // dashboard. The new one starts with an empty query and lists all three nodes.
        QCOMPARE(text(view.find(QStringLiteral("nodeSearchField"))), QString());
        QCOMPARE(view.find<QAbstractItemModel>(QStringLiteral("visibleNodes"))->rowCount(), 3);
    }
};

QTEST_MAIN(TestDesktopShell)
#include "tst_desktop_shell.moc"
