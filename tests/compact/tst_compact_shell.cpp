/*
 * Shows the compact and the desktop shell in a window and checks them through keys, clicks,
 * invoked methods and the state underneath. CompactClient supplies the nodes and a proxy
 * controller that counts, delays or fails starts; View hands the client's state to the QML side,
 * builds the shell and shows it. Each test declares the client before the view, so the state
 * outlives the items that read it. The message bar is a single instance shared by the tests, and
 * init() hides it before each one.
 */
#include "app/app_scope.h"
#include "app/message_bar.h"
#include "app/proxy_failure_message.h"
#include "components/leaflet_map_card.h"
#include "components/shadow_image_provider.h"
#include "dashboard_fixture.h"
#include "run_sync.h"
#include "screens/home/connect_controls.h"
#include "screens/home/home_selectors.h"

#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace DashboardFixture;

namespace {

const QString kMainShellUrl = QStringLiteral("qrc:/qt/qml/Veyra/screens/home/MainShell.qml");
// Picks its layout by width: below 720 it shows the compact shell, from 720 on the dashboard.
const QString kDesktopShellUrl = QStringLiteral("qrc:/qt/qml/Veyra/screens/windows/DesktopShell.qml");

// Lets the system choose a free port and gives it up again on return, so that connecting to it is
// refused at once.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The tests refer to these nodes by id and position: "2" is 日本 02, "3" is 美国 03.
std::vector<std::shared_ptr<ServerNode>> threeNodes(quint16 port)
{
    return {node(1, QStringLiteral("香港 01"), QStringLiteral("香港"), port),
            node(2, QStringLiteral("日本 02"), QStringLiteral("日本"), port),
            node(3, QStringLiteral("美国 03"), QStringLiteral("美国"), port)};
}

// Counts starts and stops; with `hold` set, a start waits until `release()`.
class CountingController : public RunningProxyController
{
public:
    // Counted as soon as a start is asked for, so held and failing starts are included.
    int starts = 0;
    int stops = 0;
    // Keeps a start unfinished for as long as a test needs to look at the state in between.
    bool hold = false;
    std::optional<QString> failWith; // a start fails with this core output
    // Used up by the start that it lets through: the next held start waits for a release() of its
    // own.
    bool released = false;

    void release() { released = true; }

    QCoro::Task<ProxyStatus> start(const ServerNode &node, QString mode, std::optional<QString> uuid) override
    {
        ++starts;
        // Polled: awaiting QTimer::timeout through qCoro binds its private
        // signal argument to null (UBSan reports it).
        while (hold && !released)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        released = false;
        // Thrown after the start was counted and before the base controller is asked, so a failure
        // here never reaches the base start.
        if (failWith)
            throw ProxyException(QStringLiteral("CORE_EXITED"), QStringLiteral("Orlivo-Core 启动后立即退出"), failWith);
        co_return co_await RunningProxyController::start(node, mode, uuid);
    }
    QCoro::Task<ProxyStatus> stop() override
    {
        ++stops;
        co_return co_await RunningProxyController::stop();
    }
};

// The dashboard tests' client, with a proxy controller that counts.
using CompactClient = BasicClient<CountingController>;

// Loads one QML file with an engine of its own into a window that also asks for activation,
// because key presses go to the active window. Besides the items of the file it can hold the
// message bar, which the shells do not bring themselves.
class View
{
public:
    View(const QString &url, AppState &state, QSize size = {400, 800})
    {
        // Provided before the component is created, so that the objects of the file find the state
        // while they are being made.
        AppScope::provide(&state);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
        QQmlComponent component(&engine, QUrl(url));
        // Creation yields null when the file fails to load; the error is printed and the tests
        // stop at their own check of root.
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qWarning().noquote() << component.errorString();
        window.resize(size);
        if (root) {
            // The root is made without a size and gets one only here, the way a window sizes its
            // pages; wideShellNeverBuildsTheCompactOne() relies on this order.
            root->setParentItem(window.contentItem());
            root->setSize(size);
        }
        window.show();
        window.requestActivate();
        // Only a warning: tests that send no keys can still run in an inactive window.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the test window did not become active; key presses may go nowhere");
        settle();
    }
    // The items go while the window and the engine they live in still exist.
    ~View()
    {
        messageBar.reset();
        root.reset();
    }

    // By object name: declared objects, then the item tree (delegates and
    // popups have no QObject parent in it).
    template <typename T = QQuickItem>
    T *find(const QString &name) const
    {
        // Without a root there is nothing to search, and a test sees the same null as for an
        // unknown name.
        if (!root)
            return nullptr;
        if (T *found = root->findChild<T *>(name))
            return found;
        // Takes from the end of the list, so it goes deep before wide. Hidden items are found too,
        // which is why the tests check isVisible() separately.
        QList<QQuickItem *> pending{window.contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (item->objectName() == name)
                if (T *found = qobject_cast<T *>(item))
                    return found;
            pending << item->childItems();
        }
        return nullptr;
    }
    // Gives bindings, layouts and queued calls several turns of the event loop, 20 ms apart; a
    // single turn may only queue the next step.
    void settle() const
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    }
    // The root does not follow the window by itself, so both are given the new size.
    void resize(QSize size)
    {
        window.resize(size);
        root->setSize(size);
        settle();
    }
    MessageBar *bar() { return MessageBar::instance(); }
    // The window's message bar over the view, as the main window lays it.
    bool addMessageBar()
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/MessageBarView.qml")));
        messageBar.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!messageBar) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        // Parented beside the root and after it, so the bar is drawn over the shell.
        messageBar->setParentItem(window.contentItem());
        return true;
    }

    // Declared before the window and the items, hence destroyed after them; items must not outlive
    // their engine.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickItem> messageBar;
};

// The placeholder lets a comparison fail with a readable value when the item was not found,
// instead of following a null pointer.
QString text(QObject *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

} // namespace

class TestCompactShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bar outlives the tests, so a message left by one would still be shown in the next.
    void init() { MessageBar::instance()->hide(); }

    // The once-a-second ticker reaches only the status line and the running
    // time; the node card and the map keep their snapshots and their items.
    void tickerTouchesOnlyStatusAndRuntime()
    {
        CompactClient client(threeNodes(closedPort()));
        // The state and the controller read the same variable, so the start time and the time now
        // come from one clock that moves only when the test moves it.
        QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000);
        client.state.setClock([&] { return now; });
        client.controller.now = [&] { return now; };
        View view(kMainShellUrl, client.state);
        QVERIFY(view.root);
        QSignalSpy probed(&client.state, &AppState::nodeUpdated);
        runSync(client.state.loadNodes());
        QTRY_COMPARE_WITH_TIMEOUT(probed.count(), 3, 5000); // the probing settles first
        // In direct mode the start goes through although the ports of the nodes are closed. In the
        // default mode it would fail as in failedStartIsShownEachTime().
        client.state.setProxyMode(AppState::kDirectMode);
        runSync(client.state.setConnected(true));
        view.settle();
        QVERIFY(client.state.connected());

        // Connects by signal name, so the selectors can be taken from the QML file by object name
        // without naming their types.
        auto spy = [&](const QString &name) {
            auto *selector = view.find<QObject>(name);
            return std::make_unique<QSignalSpy>(selector, SIGNAL(valueChanged()));
        };
        auto status = spy(QStringLiteral("homeStatusSelector"));
        auto runtime = spy(QStringLiteral("runtimeSelector"));
        auto connect = spy(QStringLiteral("connectSelector"));
        auto nodeSelect = spy(QStringLiteral("nodeSelectSelector"));
        auto mode = spy(QStringLiteral("proxyModeSelector"));
        const auto maps = view.root->findChildren<MapSnapshotSelector *>();
        QCOMPARE(maps.size(), 1);
        QSignalSpy map(maps.first(), &MapSnapshotSelector::valueChanged);
        // Becomes null if the card is destroyed, so the comparison below fails when the card was
        // built again, even at the same address.
        QPointer<QObject> card = view.find<QObject>(QStringLiteral("nodeSelectCard"));
        QVERIFY(card);

        // No events are processed between the ticks, so the counts of 5 below show that each
        // notification reaches the selectors directly and is not merged with the next.
        for (int tick = 1; tick <= 5; ++tick) {
            now = now.addSecs(1);
            client.state.notify();
        }
        view.settle();
        // These two show seconds and change with each tick; the four others must find their values
        // equal and stay silent.
        QCOMPARE(status->count(), 5);
        QCOMPARE(runtime->count(), 5);
        QCOMPARE(connect->count(), 0);
        QCOMPARE(nodeSelect->count(), 0);
        QCOMPARE(mode->count(), 0);
        QCOMPARE(map.count(), 0);
        QCOMPARE(view.find<QObject>(QStringLiteral("nodeSelectCard")), card.data());
        // The clock stood still from connecting to the first tick, so five steps of one second
        // give exactly 00:00:05.
        QCOMPARE(text(view.find(QStringLiteral("homeStatusText"))), QStringLiteral("已连接 · 00:00:05"));
        QCOMPARE(view.find(QStringLiteral("runtimeDuration"))->property("value").toString(), QStringLiteral("00:00:05"));

        // A latency measured in place for the shown node does reach the card.
        client.state.selectedNode()->latencyMs = 42;
        // The node is still the same object and only its latency differs, so the selector has to
        // compare the value itself and not just the pointer.
        client.state.notify();
        view.settle();
        QCOMPARE(nodeSelect->count(), 1);
        QCOMPARE(text(view.find(QStringLiteral("nodeCardLatency"))), QStringLiteral("42ms"));
    }

    // Two presses in a row (keyboard, then a second request while the first
    // runs) start the proxy once; "连接中…" shows meanwhile.
    void doublePressStartsOnce()
    {
        CompactClient client(threeNodes(closedPort()));
        // Without the hold the first start could be over before the next request, which would then
        // meet a connected state and not a start in progress.
        client.controller.hold = true;
        View view(kMainShellUrl, client.state);
        runSync(client.state.loadNodes());
        client.state.setProxyMode(AppState::kDirectMode);
        view.settle();

        auto *start = view.find(QStringLiteral("homeStartButton"));
        auto *controls = view.find<ConnectControlsController>(QStringLiteral("connectControls"));
        QVERIFY(start && controls);
        QVERIFY(start->property("actionable").toBool());
        // Keys go to the focused item, so the button needs the focus before Space and Return are
        // sent.
        start->forceActiveFocus();
        QVERIFY(start->hasActiveFocus());
        QTest::keyClick(&view.window, Qt::Key_Space);
        QTest::keyClick(&view.window, Qt::Key_Return);
        // The third request in a row skips the button and goes to the controller, so the guard
        // cannot lie in the button alone.
        controls->start();
        view.settle();
        QVERIFY(controls->starting());
        QVERIFY(view.find(QStringLiteral("homeConnectingButton"))->isVisible());
        // The connecting button takes the place of the start button while the start runs.
        QVERIFY(!start->isVisible());
        QCOMPARE(client.controller.starts, 1);

        client.controller.release();
        QTRY_VERIFY(client.state.connected());
        view.settle();
        QVERIFY(!controls->starting());
        // The refused requests were dropped and not queued: the count stays at 1 after the first
        // start has finished.
        QCOMPARE(client.controller.starts, 1);
        QCOMPARE(start->property("label").toString(), QStringLiteral("已连接"));
        QVERIFY(!start->property("actionable").toBool());
        QVERIFY(view.find(QStringLiteral("homeStopButton"))->hasActiveFocus()); // the keyboard stays in the controls
        QVERIFY(view.find(QStringLiteral("proxyRuntimeCard"))->isVisible());
        // Each figure is laid out wide enough to be read.
        const QStringList metrics{QStringLiteral("runtimeDuration"), QStringLiteral("runtimeConnections"), QStringLiteral("runtimeTraffic")};
        const QStringList values{QStringLiteral("00:00:00"), QStringLiteral("0"), QStringLiteral("0 B")};
        for (int i = 0; i < metrics.size(); ++i) {
            auto *value = view.find(metrics[i])->findChild<QQuickItem *>(QStringLiteral("metricValue"));
            // The clock has hardly moved and there is no traffic yet, so the figures are at their
            // zero values and the texts are known exactly.
            QCOMPARE(text(value), values[i]);
            // Narrower than its implicit width, a text would be cut off or shortened.
            QVERIFY(value->width() >= value->property("implicitWidth").toReal());
        }
    }

    // A refused node fails the start: the message bar and the status line say
    // so, and the same failure a second time is shown a second time.
    void failedStartIsShownEachTime()
    {
        // Kept in a variable because the expected message names the port, which differs from run
        // to run.
        const quint16 refused = closedPort();
        CompactClient client({node(5, QStringLiteral("Down"), QStringLiteral("香港"), refused)});
        View view(kMainShellUrl, client.state);
        runSync(client.state.loadNodes());
        view.settle();
        auto *controls = view.find<ConnectControlsController>(QStringLiteral("connectControls"));
        QStringList shown;
        // The signal comes for any change of the bar, so only the step from hidden to shown is
        // recorded. The second attempt therefore counts only if the bar was hidden in between. The
        // window as context ends the connection with the view, since the bar lives on.
        QObject::connect(view.bar(), &MessageBar::changed, &view.window, [&, wasShown = false]() mutable {
            if (view.bar()->shown() && !wasShown)
                shown << view.bar()->text();
            wasShown = view.bar()->shown();
        });

        const QString expected = QStringLiteral("节点不可达: 127.0.0.1:") + QString::number(refused);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Waits for the whole attempt, so the failure has been reported before the checks
            // begin.
            runSync(controls->startTask());
            view.settle();
            QCOMPARE(shown.size(), attempt);
            QCOMPARE(shown.last(), expected);
            QVERIFY(view.bar()->shown());
            auto *status = view.find(QStringLiteral("homeStatusText"));
            QCOMPARE(text(status), expected);
            QCOMPARE(status->property("maximumLineCount").toInt(), 4);
            QVERIFY(!controls->starting());
            // A failed attempt must leave the button usable, or there would be no second one.
            QVERIFY(view.find(QStringLiteral("homeStartButton"))->property("actionable").toBool());
        }
    }

    // A core that stops on its own: the home screen tells it with 重新连接 in
    // the message and under the status line; automatic tries show in the status line.
    void lostConnectionOffersReconnect()
    {
        CompactClient client({node(1, QStringLiteral("香港 01"), QStringLiteral("香港"), closedPort())});
        View view(kMainShellUrl, client.state);
        runSync(client.state.loadNodes());
        client.state.setProxyMode(AppState::kDirectMode);
        // The first of the two starts counted below.
        runSync(client.state.setConnected(true));
        view.settle();
        auto *reconnect = view.find(QStringLiteral("homeReconnect"));
        QVERIFY(reconnect && !reconnect->isVisible());

        // Stands for a core that died: the controller reports not running with an error code while
        // the state still believes it is connected. The next sync finds the difference.
        client.controller.current = ProxyStatus{};
        client.controller.current.errorCode = QStringLiteral("CORE_EXITED");
        runSync(client.state.syncProxyStatus());
        view.settle();
        QVERIFY(view.bar()->shown());
        QCOMPARE(view.bar()->actionText(), QStringLiteral("重新连接"));
        QVERIFY(reconnect->isVisible());
        QMetaObject::invokeMethod(reconnect, "activate");
        QTRY_VERIFY(client.state.connected());
        // One start from setConnected() and one from the reconnect; the lost connection itself
        // starts nothing.
        QCOMPARE(client.controller.starts, 2);
        view.settle();
        QVERIFY(!reconnect->isVisible());

        std::function<void()> pendingTry;
        // Replaces the waiting: the delay is ignored and the callback kept, so the test can look
        // at the announced try before it runs. It has to be in place before the connection is
        // lost.
        client.state.setReconnectScheduler([&](std::chrono::milliseconds, std::function<void()> fire) { pendingTry = fire; });
        runSync(client.state.setAutoReconnect(true));
        client.controller.current = ProxyStatus{};
        client.controller.current.errorCode = QStringLiteral("CORE_EXITED");
        runSync(client.state.syncProxyStatus());
        view.settle();
        QCOMPARE(text(view.find(QStringLiteral("homeStatusText"))), QStringLiteral("正在重连（第 1 次）…"));
        QCOMPARE(view.bar()->actionText(), QString()); // tries follow: nothing to press
        QVERIFY(!reconnect->isVisible());
        // Runs the kept callback as if its delay had passed.
        pendingTry();
        QTRY_VERIFY(client.state.connected());
    }

    // A long failure reads as one sentence in the status line and the bar;
    // its code and the core's output wait behind 详情.
    void longFailureReadsAsOneSentence()
    {
        CompactClient client(threeNodes(closedPort()));
        QString output;
        // Numbered lines, so that the checks can tell whether the first and the last line both
        // reached the details.
        for (int line = 1; line <= 24; ++line)
            output += QStringLiteral("[stdout] core output line %1 with some detail\n").arg(line);
        client.controller.failWith = output;
        client.state.setProxyMode(AppState::kDirectMode);
        View view(kMainShellUrl, client.state);
        runSync(client.state.loadNodes());
        // Goes through the controller behind the button and waits until the failure has been dealt
        // with.
        runSync(view.find<ConnectControlsController>(QStringLiteral("connectControls"))->startTask());
        view.settle();
        // Made of the general lead, the message of the exception and a full stop; the code and the
        // output are left out.
        const QString sentence = QStringLiteral("启动代理失败：Orlivo-Core 启动后立即退出。");
        auto *status = view.find(QStringLiteral("homeStatusText"));
        QCOMPARE(text(status), sentence);
        QCOMPARE(status->property("maximumLineCount").toInt(), 4);
        // The sentence has to fit in its four lines without being cut off.
        QVERIFY(!status->property("truncated").toBool());
        QCOMPARE(view.bar()->text(), sentence);
        // The code comes first, then the output from its first line on, directly after the line
        // break.
        QVERIFY(view.bar()->details().startsWith(QStringLiteral("错误代码：CORE_EXITED\n[stdout] core output line 1 ")));
        QVERIFY(view.bar()->details().contains(QStringLiteral("core output line 24")));
        // The details are there but stay closed until someone opens them.
        QVERIFY(!view.bar()->expanded());
    }

    // A failure reads as one sentence; the code and the core's lines are the details.
    void failureSplitsIntoSentenceAndDetails_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("details");
        // The code in brackets moves to the first line of the details, the text up to the next
        // wide colon stays as the sentence and gets a full stop, and the rest follows the code
        // unchanged.
        QTest::newRow("code and output") << "启动代理失败 [CORE_TUN_PERMISSION_DENIED]：Linux TUN 需要 CAP_NET_ADMIN 权限：[stdout] a\n[stderr] b"
                                         << "启动代理失败：Linux TUN 需要 CAP_NET_ADMIN 权限。"
                                         << "错误代码：CORE_TUN_PERMISSION_DENIED\n[stdout] a\n[stderr] b";
        QTest::newRow("code alone") << "启动代理失败 [CORE_START_TIMEOUT]：等待核心启动超时"
                                    << "启动代理失败：等待核心启动超时。" << "错误代码：CORE_START_TIMEOUT";
        // There is neither a code nor a line break, and the colon here is the narrow one, so the
        // text stays whole, gains no full stop and has no details.
        QTest::newRow("a plain sentence") << "节点不可达: 127.0.0.1:9" << "节点不可达: 127.0.0.1:9" << "";
        // Without a code the first line break divides: line one is the sentence and the others are
        // the details.
        QTest::newRow("lines without a code") << "启动代理失败，请稍后重试\nline 2\nline 3"
                                              << "启动代理失败，请稍后重试" << "line 2\nline 3";
        // The tags are carried along as plain characters; only the wide colon between them divides
        // the text.
        QTest::newRow("markup stays text") << "启动代理失败 [X]：<b>a</b>：<img src=x>" << "启动代理失败：<b>a</b>。"
                                           << "错误代码：X\n<img src=x>";
    }

    void failureSplitsIntoSentenceAndDetails()
    {
        QFETCH(QString, message);
        QFETCH(QString, summary);
        QFETCH(QString, details);
        const ProxyFailureMessage::Parts parts = ProxyFailureMessage::split(message);
        QCOMPARE(parts.summary, summary);
        QCOMPARE(parts.details, details);
    }

    // At 400 × 700 start and stop lie whole in the window above the tabs
    // without scrolling, connected or not: the map gives up height first.
    void actionRowStaysAboveTheTabs_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("connect");
        QTest::newRow("400x700") << QSize(400, 700) << false;
        QTest::newRow("400x700 connected") << QSize(400, 700) << true;
        QTest::newRow("400x560 connected") << QSize(400, 560) << true;
        // The widest size that is still compact, one below the break at 720.
        QTest::newRow("719x900") << QSize(719, 900) << false;
    }

    void actionRowStaysAboveTheTabs()
    {
        QFETCH(QSize, size);
        QFETCH(bool, connect);
        CompactClient client(threeNodes(closedPort()));
        client.state.setProxyMode(AppState::kDirectMode);
        View view(kMainShellUrl, client.state, size);
        runSync(client.state.loadNodes());
        if (connect)
            runSync(client.state.setConnected(true));
        // The runtime area has a height only while connected. Waiting for it makes sure that the
        // buttons are measured in the layout the row is about.
        QTRY_COMPARE(view.find(QStringLiteral("runtimeArea"))->height() > 0, connect);
        view.settle();
        // Positions are compared in scene coordinates, because the buttons and the tabs have
        // different parents.
        const qreal tabsTop = view.find(QStringLiteral("bottomNav"))->mapToScene(QPointF(0, 0)).y();
        QVERIFY(tabsTop < size.height());
        for (const char *name : {"homeStartButton", "homeStopButton"}) {
            QQuickItem *button = view.find(QString::fromLatin1(name));
            QVERIFY(button && button->isVisible());
            const QRectF rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            // All four edges count, so a button that is partly under the tabs or beyond the side
            // of the window fails.
            QVERIFY2(rect.top() >= 0 && rect.bottom() <= tabsTop && rect.left() >= 0 && rect.right() <= size.width(),
                     qPrintable(QStringLiteral("%1 at %2..%3, tabs at %4").arg(QString::fromLatin1(name)).arg(rect.top()).arg(rect.bottom()).arg(tabsTop)));
        }
        // Guards the checks above: a view that had scrolled could bring the buttons into sight by
        // itself.
        QCOMPARE(view.find(QStringLiteral("homeFlick"))->property("contentY").toReal(), 0.0);
        // At 700 the rest fits as well: the map shrank instead.
        if (size == QSize(400, 700)) {
            QQuickItem *pill = view.find(QStringLiteral("proxyModePill"));
            QQuickItem *row = view.find(QStringLiteral("homeActionRow"));
            // The pill must end above the action row; an overlap would mean that the map had not
            // given up enough height.
            QVERIFY(pill->mapToScene(QPointF(0, pill->height())).y() <= row->mapToScene(QPointF(0, 0)).y());
        }
    }

    // However long the failure and whether its details are open, the bar
    // never lies over 启动 or 关闭, in either shell.
    void failureBarLeavesStartAndStopFree_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::newRow("compact") << kMainShellUrl << QSize(400, 700) << false << "homeStartButton" << "homeStopButton";
        QTest::newRow("compact, details open") << kMainShellUrl << QSize(400, 700) << true << "homeStartButton" << "homeStopButton";
        QTest::newRow("desktop") << kDesktopShellUrl << QSize(1280, 800) << false << "startButton" << "stopButton";
        QTest::newRow("desktop, details open") << kDesktopShellUrl << QSize(1280, 800) << true << "startButton" << "stopButton";
        // At 900 the shell is still the desktop one, as it lies above 720, but narrower than in
        // the rows before.
        QTest::newRow("desktop stacked, details open") << kDesktopShellUrl << QSize(900, 700) << true << "startButton" << "stopButton";
    }

    void failureBarLeavesStartAndStopFree()
    {
        QFETCH(QString, url);
        QFETCH(QSize, size);
        QFETCH(bool, open);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        CompactClient client(threeNodes(closedPort()));
        QString output;
        // With forty long lines the opened details have far more text than the window has room
        // for.
        for (int line = 1; line <= 40; ++line)
            output += QStringLiteral("[stdout] core output line %1: a path /var/lib/orlivo/core/%1 and more\n").arg(line);
        client.controller.failWith = output;
        client.state.setProxyMode(AppState::kDirectMode);
        View view(url, client.state, size);
        // The shells do not contain the bar, so it is laid over them here; without it there would
        // be no item to measure.
        QVERIFY(view.addMessageBar());
        runSync(client.state.loadNodes());
        view.settle();
        // Fails because of failWith. The request goes to the state and not to the connect
        // controls, so the bar has to learn of the failure from there; this works the same way for
        // both shells.
        runSync(client.state.setConnected(true));
        view.settle();
        QVERIFY(view.bar()->shown());
        QVERIFY(!view.bar()->details().isEmpty());
        // The details are opened after the message is shown, since they belong to that message.
        if (open) {
            view.bar()->setExpanded(true);
            QVERIFY(view.bar()->expanded());
        }
        view.settle();
        QTest::qWait(200); // the bar slides in
        view.settle();
        QQuickItem *bar = view.find(QStringLiteral("messageBar"));
        QVERIFY(bar && bar->isVisible());
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        // The bar may not grow out of the window either, however much the details hold.
        QVERIFY(barRect.top() >= 0 && barRect.bottom() <= size.height());
        // Compact, the bar also stays above the bottom tabs.
        if (url == kMainShellUrl) {
            QQuickItem *tabs = view.find(QStringLiteral("bottomNav"));
            QVERIFY(tabs && tabs->isVisible());
            const qreal tabsTop = tabs->mapToScene(QPointF(0, 0)).y();
            QVERIFY2(barRect.bottom() <= tabsTop, qPrintable(QStringLiteral("the bar (%1..%2) covers the tabs at %3")
                .arg(barRect.top()).arg(barRect.bottom()).arg(tabsTop)));
            // And the buttons it keeps clear of are where the compact layout puts them: above the tabs.
            for (const QString &name : {start, stop}) {
                QQuickItem *button = view.find(name);
                QVERIFY(button && button->isVisible());
                QVERIFY2(button->mapToScene(QPointF(0, button->height())).y() <= tabsTop, qPrintable(name + " under the tabs"));
            }
        }
        for (const QString &name : {start, stop}) {
            QQuickItem *button = view.find(name);
            QVERIFY(button && button->isVisible());
            const QRectF rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            // Rectangles that merely touch do not intersect, so a bar that ends exactly at the
            // edge of a button passes.
            QVERIFY2(!barRect.intersects(rect), qPrintable(QStringLiteral("the bar (%1..%2) covers %3 (%4..%5)")
                .arg(barRect.top()).arg(barRect.bottom()).arg(name).arg(rect.top()).arg(rect.bottom())));
        }
        view.bar()->hide();
    }

    // Without nodes the start button is inert and the card says so; stop still stops.
    void emptyListLeavesOnlyStop()
    {
        CompactClient client({});
        View view(kMainShellUrl, client.state);
        runSync(client.state.loadNodes());
        view.settle();
        QCOMPARE(view.find(QStringLiteral("homeNodeCard"))->property("mode").toString(), QStringLiteral("empty"));
        // The card is not just hidden: find() would return a hidden item as well.
        QVERIFY(!view.find(QStringLiteral("nodeSelectCard")));
        auto *start = view.find(QStringLiteral("homeStartButton"));
        QVERIFY(!start->property("actionable").toBool());
        auto *controls = view.find<ConnectControlsController>(QStringLiteral("connectControls"));
        // Tells whether the controls ever began a start, which a check afterwards could miss if it
        // had already ended.
        QSignalSpy starting(controls, SIGNAL(startingChanged()));
        // Calls the button directly and so gets past anything that would only block the mouse; the
        // refusal has to be in activate() itself.
        QMetaObject::invokeMethod(start, "activate");
        QMetaObject::invokeMethod(view.find(QStringLiteral("homeStopButton")), "activate");
        view.settle();
        // The button itself refused: no start was asked of the state (which
        // would have refused too, and said so).
        QCOMPARE(starting.count(), 0);
        QCOMPARE(client.state.proxyErrorText(), QString());
        QVERIFY(!view.bar()->shown());
        QCOMPARE(client.controller.starts, 0);
        // Stop reaches the controller even though nothing was started.
        QCOMPARE(client.controller.stops, 1);
    }

    // The pages are made once and kept: the node card and the tabs switch
    // between them, a page keeps what the user chose on it, and the shown tab
    // tapped again changes nothing. The mode sheet changes the pill at once.
    void navigationAndModeSheet()
    {
        CompactClient client(threeNodes(closedPort()));
        View view(kMainShellUrl, client.state);
        runSync(client.state.loadNodes());
        view.settle();
        // Objects deep inside each page: a page made again would bring new ones.
        const QStringList inner{QStringLiteral("homeRefresh"), QStringLiteral("regionNodes"), QStringLiteral("subscriptionSelector"),
                                QStringLiteral("profileController")};
        // A pointer in this list turns null when its page is destroyed, so a page built again
        // cannot be taken for the old one.
        QList<QPointer<QObject>> made;
        for (const QString &name : inner) {
            made << view.find<QObject>(name);
            QVERIFY2(made.last(), qPrintable(name));
        }

        QSignalSpy switched(view.root.get(), SIGNAL(currentIndexChanged()));
        QMetaObject::invokeMethod(view.find(QStringLiteral("nodeSelectCard")), "tapped");
        QCOMPARE(view.root->property("currentIndex").toInt(), 1);
        auto *regions = view.find<QObject>(QStringLiteral("regionNodes"));
        // A choice made on the nodes page; it would be back at its default if the page were built
        // again.
        regions->setProperty("region", QStringLiteral("美洲"));
        const auto tap = [&](const QString &tab) {
            auto *item = view.find(QStringLiteral("navItem_") + tab);
            QTest::mouseClick(&view.window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
            view.settle();
        };
        tap(QStringLiteral("节点")); // the shown tab again
        // The one switch came from the node card; tapping the tab that is already shown adds none.
        QCOMPARE(switched.count(), 1);
        QCOMPARE(regions->property("region").toString(), QStringLiteral("美洲"));
        tap(QStringLiteral("首页"));
        QCOMPARE(view.root->property("currentIndex").toInt(), 0);
        tap(QStringLiteral("订阅"));
        tap(QStringLiteral("我的"));
        tap(QStringLiteral("节点"));
        // The node card gave 1, then 首页, 订阅, 我的 and 节点 added one each.
        QCOMPARE(switched.count(), 5);
        for (int i = 0; i < inner.size(); ++i)
            QCOMPARE(view.find<QObject>(inner[i]), made[i].data());
        QCOMPARE(regions->property("region").toString(), QStringLiteral("美洲"));
        tap(QStringLiteral("首页"));

        QCOMPARE(text(view.find(QStringLiteral("proxyModeText"))), QStringLiteral("代理模式：全局代理"));
        QMetaObject::invokeMethod(view.find(QStringLiteral("proxyModePill")), "tapped");
        view.settle();
        auto *global = view.find(QStringLiteral("modeRow_全局代理"));
        auto *direct = view.find(QStringLiteral("modeRow_直连模式"));
        QVERIFY(global && direct);
        // The focus moves while the sheet opens, so the test waits for it before sending Tab,
        // which would otherwise start from another item.
        QTRY_VERIFY(global->hasActiveFocus()); // the current mode has the keyboard
        QTest::keyClick(&view.window, Qt::Key_Tab);
        QVERIFY(direct->hasActiveFocus());
        QTest::keyClick(&view.window, Qt::Key_Space);
        view.settle();
        // Space on the focused row is enough: there is no separate step to confirm the mode.
        QCOMPARE(client.state.proxyMode(), AppState::kDirectMode);
        QCOMPARE(text(view.find(QStringLiteral("proxyModeText"))), QStringLiteral("代理模式：直连模式"));
        QVERIFY(!view.find<QObject>(QStringLiteral("proxyModeSheet"))->property("visible").toBool());
    }

    // The shell starts its loads (the nodes stand for all three) once its
    // first frame is drawn, not while it is being made.
    void loadsStartAfterTheFirstFrame()
    {
        // Built by hand and not with View, whose constructor already shows the window and would
        // let the first frame pass unseen.
        CompactClient client(threeNodes(closedPort()));
        AppScope::provide(&client.state);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
        QQuickWindow window;
        window.resize(400, 800);
        QQmlComponent component(&engine, QUrl(kMainShellUrl));
        // Declared after the engine and the window, so the root is destroyed before both.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(window.contentItem());
        root->setSize(window.size());
        // Gives a load that was merely queued during creation the chance to run; the check below
        // would otherwise pass too early.
        QCoreApplication::processEvents();
        QVERIFY(!client.state.nodes().isLoading() && !client.state.nodes().hasData()); // nothing asked yet

        // Set up before the window is shown, so the first frame cannot be missed.
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.show();
        QTRY_VERIFY(frames.count() > 0);
        QTRY_VERIFY(client.state.nodes().hasData());
        // Counts requests and not results: two loads in quick succession would also end with data.
        QCOMPARE(client.repository.fetches, 1);
        // Later frames start nothing more.
        root->update();
        QTest::qWait(50);
        QCOMPARE(client.repository.fetches, 1);
    }

    // Pulling the home screen down far enough reloads the nodes, once, and
    // shows the indicator until the list is back.
    void pullToRefreshReloadsTheNodes()
    {
        CompactClient client(threeNodes(closedPort()));
        View view(kMainShellUrl, client.state);
        runSync(client.state.loadNodes());
        view.settle();
        // The explicit load has already fetched, so the pulls are measured against this number and
        // not against zero.
        const int before = client.repository.fetches;
        auto *flick = view.find(QStringLiteral("homeFlick"));
        QVERIFY(flick);

        // A finger's drag, held down all the way (moves sent with the button state).
        ulong clock = 1000;
        const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, at, at, view.window.mapToGlobal(at), button, held, Qt::NoModifier);
            // Each event comes 16 ms after the one before, so the movement has a plausible speed;
            // the recognition of a drag can depend on these times.
            event.setTimestamp(clock += 16);
            QCoreApplication::sendEvent(&view.window, &event);
        };
        // Splits the distance into 20 moves, for example 20 pixels each for 400, because a single
        // jump would not look like a drag.
        const auto pull = [&](int distance) {
            const QPointF from = flick->mapToScene(QPointF(flick->width() / 2, 30)); // on the header, not the map
            send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            for (int step = 1; step <= 20; ++step)
                send(QEvent::MouseMove, from + QPointF(0, distance * step / 20.0), Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, from + QPointF(0, distance), Qt::LeftButton, Qt::NoButton);
        };
        pull(60); // a short pull does not count
        view.settle();
        // The short pull moved the content and let it go again without asking for the nodes.
        QCOMPARE(client.repository.fetches, before);
        pull(400);
        // Checked directly after the release, without waiting: letting go is what starts the
        // reload, and it starts one only.
        QCOMPARE(client.repository.fetches, before + 1);
        QTRY_VERIFY(!view.find<QObject>(QStringLiteral("homeRefresh"))->property("refreshing").toBool());
        QVERIFY(client.state.nodes().hasData());
    }

    // Crossing 720 swaps the shells; the running proxy and the selection stay.
    void resizingAcrossTheBreakKeepsTheProxy()
    {
        CompactClient client(threeNodes(closedPort()));
        View view(kDesktopShellUrl, client.state, {1280, 800});
        runSync(client.state.loadNodes());
        client.state.selectNode(QStringLiteral("2"));
        client.state.setProxyMode(AppState::kDirectMode);
        runSync(client.state.setConnected(true));
        view.settle();
        QVERIFY(view.find(QStringLiteral("windowsDashboard")));

        // Goes to compact, back to the desktop and to 719, the last compact width, so the shells
        // are swapped in both directions.
        for (const QSize size : {QSize(400, 800), QSize(1280, 800), QSize(719, 800)}) {
            view.resize(size);
            const bool compact = size.width() < 720;
            // find() also returns hidden items, so these two lines demand that the unused shell
            // does not exist at all.
            QCOMPARE(view.find(QStringLiteral("compactShell")) != nullptr, compact);
            QCOMPARE(view.find(QStringLiteral("windowsDashboard")) != nullptr, !compact);
            QVERIFY(client.state.connected());
            QVERIFY(client.controller.current.running);
            QCOMPARE(client.state.selectedNodeIdText(), QStringLiteral("2"));
            // Still the one start from before the loop: no swap may stop the proxy or start it
            // again.
            QCOMPARE(client.controller.starts, 1);
            QCOMPARE(client.controller.stops, 0);
            if (compact) {
                // The shell was just built and still shows the running connection, so it takes its
                // values from the state and not from its predecessor.
                QVERIFY(text(view.find(QStringLiteral("homeStatusText"))).startsWith(QStringLiteral("已连接 · ")));
                QCOMPARE(text(view.find(QStringLiteral("nodeCardName"))), QStringLiteral("当前节点：日本 02"));
            }
        }
    }

    // A shell made at width 0 and sized afterwards, as a window sizes its
    // pages, builds only the layout of its width: the compact shell (which
    // lifts the message bar above its navigation) never comes and goes.
    void wideShellNeverBuildsTheCompactOne()
    {
        CompactClient client(threeNodes(closedPort()));
        // Declared before the watcher, so the connection that writes into the list ends before the
        // list does.
        QList<qreal> insets;
        QObject watcher;
        connect(MessageBar::instance(), &MessageBar::changed, &watcher,
                [&insets] { insets << MessageBar::instance()->bottomInset(); });
        // The constructor creates the root without a size and resizes it afterwards, which is the
        // very order tested here.
        View view(kDesktopShellUrl, client.state, {1280, 800});
        QVERIFY(view.find(QStringLiteral("windowsDashboard")));
        // Looks at each value along the way, since a compact shell that came and went would leave
        // the final inset at zero. An empty list passes: then the bar did not change at all.
        QVERIFY2(std::all_of(insets.cbegin(), insets.cend(), [](qreal inset) { return inset == 0; }),
                 "the compact shell was built");
        QCOMPARE(MessageBar::instance()->bottomInset(), qreal(0));
    }

    // The snapshots' own rules, without a view.
    void snapshotsFollowTheirFields()
    {
        CompactClient client(threeNodes(closedPort()));
        QCOMPARE(_HomeStatusSnapshot::from(client.state).statusText, QStringLiteral("未连接"));
        // Connecting without a node fails, and the status line gives the reason instead of the
        // plain 未连接.
        runSync(client.state.setConnected(true)); // nothing loaded, nothing selected
        QCOMPARE(_HomeStatusSnapshot::from(client.state).statusText, QStringLiteral("未选择可启动的节点"));
        runSync(client.state.loadNodes());
        const _NodeSelectSnapshot first = _NodeSelectSnapshot::from(client.state);
        // Two snapshots of an unchanged state are equal; this is what keeps the selectors silent
        // on a mere notification.
        QVERIFY(first == _NodeSelectSnapshot::from(client.state));
        // A reload hands out a new list state: a change even with equal data.
        runSync(client.state.loadNodes());
        QVERIFY(!(first == _NodeSelectSnapshot::from(client.state)));
        // Taken again after the reload, so that the next difference can come only from the
        // selection.
        const _NodeSelectSnapshot second = _NodeSelectSnapshot::from(client.state);
        client.state.selectNode(QStringLiteral("3"));
        QVERIFY(!(second == _NodeSelectSnapshot::from(client.state)));
        QVERIFY(_ConnectSnapshot::from(client.state) == (_ConnectSnapshot{true, false}));
    }
};

QTEST_MAIN(TestCompactShell)
#include "tst_compact_shell.moc"
