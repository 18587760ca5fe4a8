#include "app/desktop_session.h"
#include "app/single_instance.h"
#include "app/tray_icon.h"
#include "dashboard_fixture.h"
#include "run_sync.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace DashboardFixture;

namespace {

std::vector<std::shared_ptr<ServerNode>> someNodes()
{
    return {node(1, QStringLiteral("香港 01"), QStringLiteral("香港"), 1), node(2, QStringLiteral("日本 02"), QStringLiteral("日本"), 1)};
}

// Sends the window the close request a window manager sends; true when the
// window let itself be closed.
bool closeByUser(QWindow &window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

QAction *menuAction(TrayIcon &tray, const QString &text)
{
    for (QAction *action : tray.menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The client launched the way a user does, with our runtime folder.
QProcess *launchClient(const QString &runtimeDirectory, QObject *parent)
{
    auto *process = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(VEYRA_CLIENT_EXECUTABLE), {});
    return process;
}

} // namespace

class TestDesktopSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Client> m_client;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<QWindow> m_window;
    int m_quits = 0;
    bool m_connectedAtQuit = false;

    std::unique_ptr<DesktopSession> makeSession(bool useTray)
    {
        DesktopSession::Options options;
        options.useTray = useTray;
        options.settingsFile = m_dir->filePath(QStringLiteral("VeyraVPN.conf"));
        options.quitApplication = [this] {
            ++m_quits;
            m_connectedAtQuit = m_client->controller.current.running;
        };
        auto session = std::make_unique<DesktopSession>(m_client->state, *m_instance, options);
        session->attach(m_window.get());
        return session;
    }

    void connectProxy()
    {
        m_client->state.setProxyMode(AppState::kDirectMode);
        runSync(m_client->state.setConnected(true));
        QVERIFY(m_client->state.connected());
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_client = std::make_unique<Client>(someNodes());
        runSync(m_client->state.loadNodes());
        m_instance = std::make_unique<SingleInstance>(m_dir->path());
        QVERIFY(m_instance->claim());
        m_window = std::make_unique<QWindow>();
        m_window->resize(640, 480);
        m_quits = 0;
    }

    void cleanup()
    {
        m_window.reset();
        m_instance.reset();
        m_client.reset();
        m_dir.reset();
    }

    // The second launch finds the first, asks it for its window and leaves;
    // the first shows its window again (here from the tray).
    void secondLaunchRaisesTheFirst()
    {
        auto session = makeSession(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->hide();

        QProcess *second = launchClient(m_dir->path(), this);
        QVERIFY2(second->waitForStarted(), qPrintable(second->errorString()));
        // The first answers from its event loop, so wait without blocking it.
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QVERIFY2(second->exitCode() == 0, second->readAll().constData());
        QVERIFY(m_window->isVisible());
    }

    void onlyOneClaimsAndAGoneOwnerIsTakenOver()
    {
        // Held by this process: a second claim fails.
        SingleInstance other(m_dir->path());
        QVERIFY(!other.claim());
        m_instance.reset();

        // Left behind by a process that is gone (a crash), with its socket.
        QFile lock(QDir(m_dir->path()).filePath(QStringLiteral("veyravpn.lock")));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("2147483646\nveyravpn\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QFile socket(other.socketPath());
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();
        QVERIFY(other.claim());
    }

    void closingWhileConnectedKeepsTheClientInTheTray()
    {
        auto session = makeSession(true);
        connectProxy();
        QVERIFY(!closeByUser(*m_window));
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_quits, 0);
        QVERIFY(m_client->state.connected());
        // Said once: the notice is remembered for later closes and runs.
        QSettings settings(m_dir->filePath(QStringLiteral("VeyraVPN.conf")), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("tray/closeNoticeShown")).toBool(), true);

        session->showWindow();
        QVERIFY(m_window->isVisible());
    }

    void closingWhileDisconnectedQuits()
    {
        auto session = makeSession(true);
        QVERIFY(!closeByUser(*m_window));
        QTRY_COMPARE(m_quits, 1);
    }

    void withoutATrayClosingIsLeftToTheWindow()
    {
        auto session = makeSession(false);
        connectProxy();
        QVERIFY(closeByUser(*m_window));
        QCOMPARE(m_quits, 0);
        QCOMPARE(session->tray(), nullptr);
    }

    void trayMenuFollowsAndDrivesTheConnection()
    {
        auto session = makeSession(true);
        TrayIcon &tray = *session->tray();
        QAction *start = menuAction(tray, QStringLiteral("启动"));
        QAction *stop = menuAction(tray, QStringLiteral("关闭"));
        QVERIFY(start && stop && menuAction(tray, QStringLiteral("显示窗口")) && menuAction(tray, QStringLiteral("退出")));
        QCOMPARE(tray.statusText(), QStringLiteral("未连接"));
        QVERIFY(start->isEnabled());
        QVERIFY(!stop->isEnabled());

        m_client->state.setProxyMode(AppState::kDirectMode);
        start->trigger();
        QTRY_VERIFY(m_client->state.connected());
        const QString node = m_client->state.selectedNode()->name;
        QCOMPARE(tray.statusText(), QStringLiteral("已连接：") + node);
        QCOMPARE(tray.toolTip(), QStringLiteral("VeyraVPN · 已连接：") + node);
        QVERIFY(!start->isEnabled());
        QVERIFY(stop->isEnabled());

        stop->trigger();
        QTRY_VERIFY(!m_client->state.connected());
        QVERIFY(start->isEnabled());
    }

    void quittingFromTheTrayStopsTheCoreFirst()
    {
        auto session = makeSession(true);
        connectProxy();
        menuAction(*session->tray(), QStringLiteral("退出"))->trigger();
        QTRY_COMPARE(m_quits, 1);
        QVERIFY(!m_connectedAtQuit);
        QVERIFY(!m_client->state.connected());
        QVERIFY(!m_window->isVisible());
    }
};

QTEST_MAIN(TestDesktopSession)
#include "tst_desktop_session.moc"
