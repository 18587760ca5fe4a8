/*
 * Drives a DesktopSession from outside, through close events, tray menu actions, a real second
 * process and raw sockets, and checks how the window, the tray and the connection respond. Before
 * each test init() builds a client state, a claimed SingleInstance and a window around one
 * temporary folder; makeSession() ties them together and cleanup() takes them down. Quitting is
 * replaced by a counting callback, so a test can see a quit and go on. Work that ends in the event
 * loop is awaited with the QTRY macros or runSync(). The tests that act as another user need Linux
 * and root.
 */
#include "test_requirements.h"
#include "app/desktop_session.h"
#include "app/single_instance.h"
#include "app/tray_icon.h"
#include "dashboard_fixture.h"
#include "run_sync.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    // A new QCloseEvent counts as accepted, so a false result means that a handler called
    // ignore(). sendEvent() delivers before it returns, so the answer is final here.
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

// Compares the whole text of the menu's own entries and does not search submenus. The result is
// null when nothing matches, so renaming an entry fails the tests that look it up.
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
    // The parent owns the process. The tests pass the test object, so a process object outlives
    // the test function that started it.
    auto *process = new QProcess(parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Must be the folder where the test's own instance holds its claim; with another one the two
    // launches would never meet.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    // Puts the error output into readAll() too, so a failed launch can be explained in the test's
    // message.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(VEYRA_CLIENT_EXECUTABLE), {});
    return process;
}

#ifdef Q_OS_LINUX
// Python run as `uid` (another user through setpriv), with the script's arguments.
QProcess *runPythonAs(uid_t uid, const QString &script, const QStringList &arguments, QObject *parent)
{
    auto *process = new QProcess(parent);
    // After -c and the script, Python places further arguments in sys.argv from index 1, where the
    // scripts look for the socket path.
    QStringList command{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), script};
    command += arguments;
    // --clear-groups drops the caller's supplementary groups, so the child keeps no access through
    // them.
    if (uid != ::geteuid())
        command = QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                              QStringLiteral("--clear-groups")} + command;
    // For the current user takeFirst() takes the interpreter out of the list and makes it the
    // program; the list is passed by reference, so start() sees it already shortened. For kNobody
    // the list starts with --reuid=65534 and goes to setpriv whole.
    process->start(uid != ::geteuid() ? QStringLiteral("setpriv") : command.takeFirst(), command);
    return process;
}

// Serves as user id and as group id alike, in setpriv's options and in chown().
const uid_t kNobody = 65534;
#endif

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row. Tests keep their
// session in a local variable, so it is destroyed before cleanup() removes the state, instance and
// window it was given.
class TestDesktopSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Client> m_client;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<QWindow> m_window;
    // Number of calls to the quit callback in the current test; nothing really quits.
    int m_quits = 0;
    // Records the order of events: whether the core still ran when the quit callback came. It has
    // a meaning only after m_quits has risen in the same test.
    bool m_connectedAtQuit = false;

    // Attaches the window before returning, so callers can check its visibility straight away. The
    // caller must hold the result for as long as it needs the tray or the close handling.
    std::unique_ptr<DesktopSession> makeSession(bool useTray, bool startHidden = false)
    {
        DesktopSession::Options options;
        options.useTray = useTray;
        options.startHidden = startHidden;
        // Lies in the temporary folder, so a test starts without a remembered close notice and
        // leaves the user's settings alone.
        options.settingsFile = m_dir->filePath(QStringLiteral("VeyraVPN.conf"));
        options.quitApplication = [this] {
            ++m_quits;
            // Asks the fixture's controller and not the AppState, so it notes what the core does
            // at that moment rather than what the state believes.
            m_connectedAtQuit = m_client->controller.current.running;
        };
        auto session = std::make_unique<DesktopSession>(m_client->state, *m_instance, options);
        session->attach(m_window.get());
        return session;
    }

    // Waits until the connection attempt is over. A failing QVERIFY returns from this helper only:
    // the test is marked as failed, but its remaining lines still run.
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
        // With the claim held, this process plays the first launch; a client launched on the same
        // folder is the second.
        QVERIFY(m_instance->claim());
        m_window = std::make_unique<QWindow>();
        m_window->resize(640, 480);
        m_quits = 0;
    }

    // Runs after a failed test as well. The folder goes last because the instance keeps its socket
    // there, and resetting an instance that a test has already released does nothing.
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
        // Makes sure that hide() takes away a window that was really up, so that the last check
        // can only pass if it was shown again.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->hide();

        QProcess *second = launchClient(m_dir->path(), this);
        QVERIFY2(second->waitForStarted(), qPrintable(second->errorString()));
        // The first answers from its event loop, so wait without blocking it.
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
        // A crashed process is NotRunning too, and its exit code means nothing, so the exit status
        // is checked first.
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
        // Follows the layout of a QLockFile: process id, application name, host name. The id is
        // far above the highest one Linux hands out, so no live process can match it. The host
        // name must be this machine's, since an id from another host could not be looked up here.
        lock.write("2147483646\nveyravpn\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        // A plain file is enough to occupy the path, so claim() has to cope with a taken socket
        // path as well as with the old lock.
        QFile socket(other.socketPath());
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();
        QVERIFY(other.claim());
    }

#ifdef Q_OS_LINUX
    // The row for the same user is the control: it shows that the script can get an answer, so
    // silence in the other row comes from the refusal.
    void onlyTheSameUserMayAsk_data()
    {
        QTest::addColumn<bool>("sameUser");
        QTest::newRow("this user") << true;
        QTest::newRow("another user") << false;
    }

    // A folder left open (the test opens it) must still not let another user
    // bring up the window: the peer is checked, not only the folder.
    void onlyTheSameUserMayAsk()
    {
        QFETCH(bool, sameUser);
        VEYRA_REQUIRE(::geteuid() == 0, "root, to run as another user");
        // 0711 lets others pass through the folder, and 0777 on the socket lets them connect,
        // which needs write permission on Linux. Without both, connect() would fail outside the
        // script's try block and the check of the peer would never be reached.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0711) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_instance->socketPath()).constData(), 0777) == 0);
        QSignalSpy asked(m_instance.get(), &SingleInstance::activationRequested);

        // A refused peer may see an orderly close, where recv() returns nothing, or a reset; both
        // print the same. A timeout is not caught, so an instance that stays silent makes the
        // script exit with an error.
        const QString script = QStringLiteral(
            "import socket, sys\n"
            "s = socket.socket(socket.AF_UNIX)\n"
            "s.connect(sys.argv[1])\n"
            "s.settimeout(5)\n"
            "try:\n"
            "    s.sendall(b'activate\\n')\n"
            "    print(s.recv(16))\n"
            "except (ConnectionResetError, BrokenPipeError):\n"
            "    print(b'')\n");
        QProcess *asker = runPythonAs(sameUser ? ::geteuid() : kNobody, script, {m_instance->socketPath()}, this);
        // The instance under test answers from this process's event loop, which a blocking wait
        // would stop.
        QTRY_VERIFY_WITH_TIMEOUT(asker->state() == QProcess::NotRunning, 10000);
        QVERIFY2(asker->exitCode() == 0, asker->readAllStandardError().constData());
        // Python prints the bytes in their source form, so the expected text holds a backslash and
        // an n, not a line break.
        QCOMPARE(asker->readAllStandardOutput().trimmed(), sameUser ? QByteArray("b'ok\\n'") : QByteArray("b''"));
        QCOMPARE(asked.count(), sameUser ? 1 : 0);
    }

    void onlyTheSameUserMayAnswer_data()
    {
        QTest::addColumn<bool>("sameUser");
        QTest::newRow("this user") << true;
        QTest::newRow("another user") << false;
    }

    // Another user's listener in an open folder answers like the first launch
    // would: a second launch must not take its word and leave.
    void onlyTheSameUserMayAnswer()
    {
        QFETCH(bool, sameUser);
        VEYRA_REQUIRE(::geteuid() == 0, "root, to run as another user");
        QTemporaryDir open;
        // Creating a socket file needs write permission on the folder, which the other user gets
        // here.
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), 0777) == 0);
        // Makes no claim, so its socket path stays free for the script to bind.
        SingleInstance launch(open.path());
        // Prints "ready" only after listen(), and flushes it because output to a pipe is buffered.
        // Once the line arrives, a connection can succeed.
        const QString script = QStringLiteral(
            "import socket, sys\n"
            "s = socket.socket(socket.AF_UNIX)\n"
            "s.bind(sys.argv[1])\n"
            "s.listen(4)\n"
            "s.settimeout(10)\n"
            "print('ready', flush=True)\n"
            "while True:\n"
            "    c, _ = s.accept()\n"
            "    c.recv(16)\n"
            "    c.sendall(b'ok\\n')\n"
            "    c.close()\n");
        QProcess *listener = runPythonAs(sameUser ? ::geteuid() : kNobody, script, {launch.socketPath()}, this);
        QVERIFY(listener->waitForReadyRead(10000));
        // The script answers alike in both rows, so the difference must come from who runs it.
        QCOMPARE(launch.activateRunning(1500), sameUser);
        // The script loops after each answer, so it has to be killed; the wait lets it end before
        // the folder is removed.
        listener->kill();
        listener->waitForFinished();
    }
#endif

    void withoutAPrivateRuntimeFolderTheInstanceMakesItsOwn_data()
    {
        QTest::addColumn<QString>("runtime"); // "none", "foreign", "ours"
        QTest::newRow("no runtime folder") << "none";
#ifdef Q_OS_LINUX
        QTest::newRow("made by another user") << "foreign";
#endif
        QTest::newRow("a private runtime folder") << "ours";
    }

    void withoutAPrivateRuntimeFolderTheInstanceMakesItsOwn()
    {
        QFETCH(QString, runtime);
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        QString runtimeFolder;
        if (runtime == QLatin1String("ours")) {
            runtimeFolder = m_dir->path();
        } else if (runtime == QLatin1String("foreign")) {
#ifdef Q_OS_LINUX
            VEYRA_REQUIRE(::geteuid() == 0, "root, to hand a folder to another user");
            runtimeFolder = cache.filePath(QStringLiteral("theirs"));
            QVERIFY(QDir().mkpath(runtimeFolder));
            QVERIFY(::chown(QFile::encodeName(runtimeFolder).constData(), kNobody, kNobody) == 0);
#endif
        }
        const QString chosen = SingleInstance::defaultDirectory(runtimeFolder);
        // The variable holds for the whole process. A failing check below returns at once and
        // would leave it set for later tests.
        qunsetenv("XDG_CACHE_HOME");
        if (runtime == QLatin1String("ours")) {
            QCOMPARE(chosen, runtimeFolder);
            return;
        }
        QCOMPARE(chosen, cache.filePath(QStringLiteral("Orlivo/instance")));
        SingleInstance instance(chosen);
        QVERIFY(instance.claim());
        QVERIFY(instance.socketPath().startsWith(chosen + QLatin1Char('/')));
#ifdef Q_OS_LINUX
        // lstat() does not follow a symbolic link, so the mode and owner are those of the entry
        // itself. The mask drops the file type: 040700 becomes 0700.
        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(chosen).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0700);
        QCOMPARE(info.st_uid, ::geteuid());
#endif
    }

    void closingWhileConnectedKeepsTheClientInTheTray()
    {
        auto session = makeSession(true);
        connectProxy();
        // The event is refused, yet the window disappears: the session hides it, and the
        // connection stays up.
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

    // Started with the session (--hidden): the tray icon, no window; without
    // a tray the window shows all the same.
    void hiddenStartShowsOnlyTheTray_data()
    {
        QTest::addColumn<bool>("useTray");
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("trayShown");
        QTest::newRow("with a tray") << true << false << true;
        QTest::newRow("without a tray") << false << true << false;
    }

    void hiddenStartShowsOnlyTheTray()
    {
        QFETCH(bool, useTray);
        QFETCH(bool, windowShown);
        QFETCH(bool, trayShown);
        auto session = makeSession(useTray, /*startHidden=*/true);
        QCOMPARE(m_window->isVisible(), windowShown);
        // tray() is null without a tray; testing that first makes the whole value false, as the
        // second row expects.
        QCOMPARE(session->tray() != nullptr && session->tray()->isVisible(), trayShown);
        if (useTray) {
            session->showWindow();
            QVERIFY(m_window->isVisible());
        }
    }

    // A kill switch table left by a crash is said in the tray while the window is hidden.
    void trayOffersRepairAndTellsTheOutcome()
    {
        auto session = makeSession(true, /*startHidden=*/true);
        TrayIcon &tray = *session->tray();
        QAction *repair = menuAction(tray, QStringLiteral("修复网络"));
        QVERIFY(repair && repair->isEnabled());
        // Set up before trigger(), so a signal sent during the call is counted too.
        QSignalSpy repaired(&m_client->state, &AppState::networkRepaired);
        repair->trigger();
        QTRY_COMPARE(repaired.size(), 1);
        QCOMPARE(repaired.at(0).at(0).toString(), QStringLiteral("未发现 VeyraVPN 遗留的网络设置，网络无需修复。"));
        connectProxy();
        QVERIFY(!repair->isEnabled());
    }

    void closingWhileDisconnectedQuits()
    {
        auto session = makeSession(true);
        // The close is refused here too: the session quits through its callback, possibly later
        // from the event loop, hence the wait below.
        QVERIFY(!closeByUser(*m_window));
        QTRY_COMPARE(m_quits, 1);
    }

    void withoutATrayClosingIsLeftToTheWindow()
    {
        auto session = makeSession(false);
        connectProxy();
        // Even while connected the event stays accepted, since a hidden window could not be
        // brought back without an icon.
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
        // While connected the tooltip carries the speeds, from the counter reads.
        QCOMPARE(tray.toolTip(), QStringLiteral("VeyraVPN · 已连接：") + node + QStringLiteral("\n↑ 0 B/s  ↓ 0 B/s"));
        QDateTime now = QDateTime::currentDateTime();
        // Puts the state on a clock the test moves by hand. The first read sets the starting
        // point; the second, 5 seconds later, gives the speeds, so 819 B/s means about 4095 bytes
        // sent in between.
        m_client->state.setClock([&] { return now; });
        runSync(m_client->state.syncProxyStatus());
        now = now.addSecs(5);
        runSync(m_client->state.syncProxyStatus());
        QCOMPARE(tray.toolTip(), QStringLiteral("VeyraVPN · 已连接：") + node + QStringLiteral("\n↑ 819 B/s  ↓ 13 KB/s"));
        // The earlier clock refers to the local variable now, while the state lives on until
        // cleanup(), so it must be replaced before this function ends.
        m_client->state.setClock([] { return QDateTime::currentDateTime(); });
        QVERIFY(!start->isEnabled());
        QVERIFY(stop->isEnabled());

        stop->trigger();
        QTRY_VERIFY(!m_client->state.connected());
        QVERIFY(start->isEnabled());

        // The diagnostics report, from the tray too.
        QGuiApplication::clipboard()->clear();
        QAction *copyDiagnostics = menuAction(tray, QStringLiteral("复制诊断信息"));
        QVERIFY(copyDiagnostics);
        copyDiagnostics->trigger();
        // The clipboard was emptied beforehand, so this text can only come from the action.
        QTRY_VERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("VeyraVPN 诊断信息")));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("节点主机：")));
    }

    void trayOffersReconnectAndShowsTheTries()
    {
        auto session = makeSession(true);
        TrayIcon &tray = *session->tray();
        QAction *reconnect = menuAction(tray, QStringLiteral("重新连接"));
        QVERIFY(reconnect && !reconnect->isVisible());
        connectProxy();
        // The core ends by itself; the next status read finds it.
        auto &controller = m_client->controller;
        controller.current = ProxyStatus{};
        controller.current.errorCode = QStringLiteral("CORE_EXITED");
        runSync(m_client->state.syncProxyStatus());
        QVERIFY(reconnect->isVisible());
        QCOMPARE(tray.statusText(), QStringLiteral("未连接"));

        reconnect->trigger();
        QTRY_VERIFY(m_client->state.connected());
        QVERIFY(!reconnect->isVisible());

        // With automatic reconnect on, the tray tells the try under way.
        std::function<void()> pendingTry;
        // Keeps the try instead of timing it, so the test decides when it runs and the delay is
        // ignored.
        m_client->state.setReconnectScheduler([&](std::chrono::milliseconds, std::function<void()> fire) { pendingTry = fire; });
        runSync(m_client->state.setAutoReconnect(true));
        controller.current = ProxyStatus{};
        controller.current.errorCode = QStringLiteral("CORE_EXITED");
        runSync(m_client->state.syncProxyStatus());
        QCOMPARE(tray.statusText(), QStringLiteral("正在重连（第 1 次）…"));
        QCOMPARE(tray.toolTip(), QStringLiteral("VeyraVPN · 正在重连（第 1 次）…"));
        QVERIFY(!reconnect->isVisible());
        // Shows that a try was handed to the scheduler; calling an empty std::function would
        // throw.
        QVERIFY(pendingTry);
        pendingTry();
        QTRY_VERIFY(m_client->state.connected());
    }

    void quittingFromTheTrayStopsTheCoreFirst()
    {
        auto session = makeSession(true);
        connectProxy();
        menuAction(*session->tray(), QStringLiteral("退出"))->trigger();
        QTRY_COMPARE(m_quits, 1);
        // The state checked afterwards could not tell which came first; the value noted in the
        // callback shows that the core had stopped before the quit.
        QVERIFY(!m_connectedAtQuit);
        QVERIFY(!m_client->state.connected());
        QVERIFY(!m_window->isVisible());
    }
};

// Windows, menus and the clipboard need a GUI application object, which the guiless variant would
// not create.
QTEST_MAIN(TestDesktopSession)
#include "tst_desktop_session.moc"
