/*
 * Runs the POSIX side of CoreProcess against the real system: environment variables, folder
 * permissions, files, and processes seen through /proc and signals. It covers where the work
 * folder goes and how it is made private, which variables reach the core, how a held executable is
 * hashed and launched, and how cores are found by name, user and configuration path before they
 * are ended. Asynchronous calls go through runSync, which waits for the result. Tests that change
 * the environment restore it by guards, and paths lie in temporary folders, so a search by
 * configuration path meets just the processes a test started itself.
 */
#include "test_requirements.h"
#include "platform/core_process.h"
#include "proxy_test_support.h"
#include "services/proxy_controller.h"

#include "run_sync.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ProxyTest;

namespace {

// Signal 0 delivers nothing and only checks that the process exists and may be signalled. An ended
// child that its parent hasn't reaped still counts as alive, and another user's process counts as
// gone unless the caller is root.
bool processAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// Restores an environment variable when the test ends.
class EnvironmentGuard
{
public:
    // Whether the variable was set is remembered apart from its value, because qgetenv gives an
    // empty array both for an unset variable and for an empty one.
    explicit EnvironmentGuard(const char *name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {
    }
    // A variable that was unset is removed again, not left behind as an empty one.
    ~EnvironmentGuard()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    // A null string unsets the variable and an empty or blank one is stored as it is, so a table
    // row can ask for "not set" with QString().
    void set(const QString &value)
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value.toUtf8());
    }

private:
    // The name isn't copied, so it must outlive the guard; the tests pass string literals.
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};

} // namespace

class TestCoreProcessPosix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows walk down the order of precedence: APPDATA, then XDG_STATE_HOME, then .local/state
    // in the home folder. A blank APPDATA and a relative state home are passed over as if they
    // weren't set.
    void workDirectory_data()
    {
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
        // Without a usable session runtime folder (see below).
        QTest::newRow("APPDATA first") << "/srv/u/appdata" << "/srv/u/state" << "/srv/u/appdata/Orlivo/core";
        QTest::newRow("XDG state home") << QString() << "/srv/u/state" << "/srv/u/state/Orlivo/core";
        QTest::newRow("blank APPDATA") << "  " << "/srv/u/state" << "/srv/u/state/Orlivo/core";
        QTest::newRow("default state home") << QString() << QString() << home + "/.local/state/Orlivo/core";
        QTest::newRow("relative state home ignored") << QString() << "state" << home + "/.local/state/Orlivo/core";
    }

    void workDirectory()
    {
        QFETCH(QString, appData);
        QFETCH(QString, stateHome);
        QFETCH(QString, expected);
        // A failing QCOMPARE returns from the slot at once. The guards' destructors still run
        // then, so a failed row doesn't change the environment of the next.
        EnvironmentGuard appDataVariable("APPDATA");
        EnvironmentGuard stateHomeVariable("XDG_STATE_HOME");
        EnvironmentGuard runtimeVariable("XDG_RUNTIME_DIR");
        appDataVariable.set(appData);
        stateHomeVariable.set(stateHome);
        // Unset on purpose: a private runtime folder of the session running the tests would win
        // over the state folder expected here.
        runtimeVariable.set(QString());
        QCOMPARE(CoreProcess::defaultWorkDirectory(), expected);
    }

    // The configuration holds the user's id: it goes to the session's runtime
    // folder when that is private to the user, else to the state folder.
    void workDirectoryPrefersAPrivateRuntimeFolder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("used");
        QTest::newRow("private") << 0700 << true;
        // Entering is already too much: 0755 gives others no write access, yet the state folder is
        // taken instead.
        QTest::newRow("others may enter") << 0755 << false;
        QTest::newRow("others may write") << 0777 << false;
    }

    void workDirectoryPrefersAPrivateRuntimeFolder()
    {
        QFETCH(int, mode);
        QFETCH(bool, used);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // The temporary folder starts out private, so the row's mode has to be set explicitly;
        // chmod applies it unaffected by the umask.
        QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), mode_t(mode)), 0);
        EnvironmentGuard appDataVariable("APPDATA");
        EnvironmentGuard stateHomeVariable("XDG_STATE_HOME");
        EnvironmentGuard runtimeVariable("XDG_RUNTIME_DIR");
        // APPDATA has to be out of the way, as it comes before the state folder.
        appDataVariable.set(QString());
        stateHomeVariable.set(QStringLiteral("/srv/u/state"));
        runtimeVariable.set(runtime.path());
        QCOMPARE(CoreProcess::defaultWorkDirectory(),
                 used ? runtime.path() + QStringLiteral("/Orlivo/core") : QStringLiteral("/srv/u/state/Orlivo/core"));
    }

    // Only what the core needs of the session reaches it.
    void coreEnvironmentIsMinimal()
    {
        EnvironmentGuard secret("VEYRA_SESSION_SECRET");
        EnvironmentGuard coreSetting("XRAY_LOCATION_CONFIG");
        EnvironmentGuard locale("LC_ALL");
        secret.set(QStringLiteral("token"));
        coreSetting.set(QStringLiteral("/etc/core"));
        locale.set(QStringLiteral("zh_CN.UTF-8"));
        // The argument's entries are added to what is let through of the session. Of the three
        // variables set above, the core's own setting and the locale pass, and the unrelated one
        // is left out.
        const QProcessEnvironment environment = CoreProcess::coreEnvironment({{QStringLiteral("ORLIVOCORE_LOCATION_ASSET"), QStringLiteral("/a")}});
        QVERIFY(!environment.contains(QStringLiteral("VEYRA_SESSION_SECRET")));
        QCOMPARE(environment.value(QStringLiteral("XRAY_LOCATION_CONFIG")), QStringLiteral("/etc/core"));
        QCOMPARE(environment.value(QStringLiteral("LC_ALL")), QStringLiteral("zh_CN.UTF-8"));
        QCOMPARE(environment.value(QStringLiteral("ORLIVOCORE_LOCATION_ASSET")), QStringLiteral("/a"));
        QVERIFY(!environment.value(QStringLiteral("PATH")).isEmpty());
    }

    // A folder that already exists with wider access is narrowed, not just accepted: it starts at
    // 0707 and must end at 0700. The mask 07777 takes in the setuid, setgid and sticky bits, so
    // none of them may be left over either.
    void workDirectoryIsMadePrivate()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString path = temp.filePath(QStringLiteral("Orlivo/core"));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther));
        CoreProcess::prepareWorkDirectory(path);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }

    // The link leads to an existing, ordinary folder, so being a link is the only reason left to
    // refuse it. Following it would put the configuration into a folder chosen by whoever made the
    // link.
    void workDirectoryMustNotBeALink()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("Orlivo"))));
        QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), temp.filePath(QStringLiteral("Orlivo/core"))));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CoreProcess::prepareWorkDirectory(temp.filePath(QStringLiteral("Orlivo/core"))));
    }

    // A large core is hashed while the event loop goes on.
    void sha256LeavesTheEventLoopRunning()
    {
        QTemporaryFile large;
        QVERIFY(large.open());
        QVERIFY(large.resize(qint64(96) * 1024 * 1024)); // sparse: quick to make, slow to hash
        large.close();
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // A timer with interval 0 fires on each round of the event loop. If the hash were computed
        // on this thread, the loop would stand still and the count would stay 0.
        ticker.start(0);
        const QString hash = runSync(CoreProcess::sha256File(std::make_shared<const CoreProcess::HeldExecutable>(large.fileName())));
        QCOMPARE(hash.size(), 64);
        QVERIFY2(ticks > 0, "the hash was computed on the event loop's thread");
    }

    void sha256()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QFile file(temp.filePath(QStringLiteral("core")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("test");
        // Closing writes out the buffered bytes; without it the hash could be taken of a file that
        // is still empty.
        file.close();
        QCOMPARE(runSync(CoreProcess::sha256File(std::make_shared<const CoreProcess::HeldExecutable>(file.fileName()))),
                 QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
        try {
            // The failure comes from the constructor: a file is taken hold of before any hash is
            // started, so there is no task to wait for.
            CoreProcess::HeldExecutable missing(temp.filePath(QStringLiteral("missing")));
            QFAIL("holding a missing file succeeded");
        } catch (const ProxyException &error) {
            QCOMPARE(error.code(), QStringLiteral("CORE_HASH_FAILED"));
            QCOMPARE(error.message(), QStringLiteral("Windows Orlivo-Core 校验失败"));
        }
    }

    // What runs is the file that was held and hashed, whatever was put at its
    // path since; it runs with the process's arguments, environment and
    // folder, and the cleanup still finds it.
    void launchRunsTheHeldFile()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString path = temp.filePath(QStringLiteral("orlivo-core"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sh"), path));
        const auto held = std::make_shared<const CoreProcess::HeldExecutable>(path);
        const QString verified = runSync(CoreProcess::sha256File(held));
        const QString swapped = temp.filePath(QStringLiteral("swapped"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/false"), swapped));
        // rename(2) replaces the existing target in one step, which QFile::rename refuses to do.
        // The path now names a copy of /bin/false, while the held object still refers to the copy
        // of the shell.
        QCOMPARE(::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(path).constData()), 0);
        QCOMPARE(runSync(CoreProcess::sha256File(held)), verified);

        const QString config = temp.filePath(QStringLiteral("core/config.json"));
        QProcess core;
        core.setProgram(path);
        // After "-c" and the script, the shell takes the next argument as its $0. The script
        // doesn't use it, but it puts the configuration path into the command line, where the
        // search below looks for it.
        core.setArguments({QStringLiteral("-c"), QStringLiteral("echo \"ran:$VEYRA_PROBE:$(pwd)\"; sleep 60"), config});
        core.setWorkingDirectory(temp.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VEYRA_PROBE"), QStringLiteral("set"));
        core.setProcessEnvironment(environment);
        // The launch is prepared after program, arguments, environment and folder are set, and
        // before start().
        CoreProcess::prepareCoreLaunch(core, held);
        core.start();
        QVERIFY(core.waitForStarted());
        // This also tells the two files apart: /bin/false prints nothing, so the wait would run
        // out if the path had been used for the launch.
        QVERIFY(QTest::qWaitFor([&] { return core.canReadLine(); }, 5000));
        // The temporary path may lead through links, which the folder reported by the shell may
        // have resolved.
        QCOMPARE(QString::fromLocal8Bit(core.readLine()).trimmed(), QStringLiteral("ran:set:") + QDir(temp.path()).canonicalPath());
        QCOMPARE(runSync(CoreProcess::findOwnedCoreProcesses(config)), QList<qint64>{core.processId()});
        runSync(CoreProcess::forceKillCoreProcess(core.processId()));
        QVERIFY(core.waitForFinished(5000));
    }

    // Another user's core of the same path is neither listed nor ended.
    void anotherUsersLookAlikeSurvives()
    {
        VEYRA_REQUIRE(::geteuid() == 0, "root, to run a process as another user");
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString config = temp.filePath(QStringLiteral("Orlivo/core/config.json"));
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORLIVO_CORE_SIM_MODE"), QStringLiteral("hang-test"));
        other.setProcessEnvironment(environment);
        // The command line and the process name are those of a core of this configuration; the
        // user is the one thing that differs.
        other.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                                                coreSimExecutable(), QStringLiteral("run"), QStringLiteral("-test"), QStringLiteral("-c"), config});
        QVERIFY(other.waitForStarted());
        // setpriv execs the core: the same process, now nobody's.
        QVERIFY(QTest::qWaitFor([&] {
            QFile status(QStringLiteral("/proc/%1/comm").arg(other.processId()));
            return status.open(QIODevice::ReadOnly) && status.readAll().trimmed() == "orlivo-core";
        }, 5000));
        QCOMPARE(runSync(CoreProcess::findOwnedCoreProcesses(config)), QList<qint64>{});
        runSync(CoreProcess::endStrayCoreProcess(other.processId(), config));
        // Gives a wrongly sent signal time to act, and lets the event loop reap the child; an
        // unreaped one would still look alive below.
        QTest::qWait(200);
        QVERIFY(processAlive(other.processId()));
        other.kill();
        other.waitForFinished();
    }

    // A stray is checked again right before it is ended: an id that now
    // belongs to another program is left alone; a core of the path is ended.
    void strayEndChecksTheProcessAgain()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString config = temp.filePath(QStringLiteral("Orlivo/core/config.json"));
        QProcess other;
        other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60"), config});
        QVERIFY(other.waitForStarted());
        runSync(CoreProcess::endStrayCoreProcess(other.processId(), config));
        QTest::qWait(200);
        QVERIFY(processAlive(other.processId()));
        other.kill();
        other.waitForFinished();

        // The hanging test run stays alive with the path in its command line, so this time name,
        // user and path all match.
        TestCore core(coreSimExecutable(), {"run", "-test", "-c", config}, QStringLiteral("hang-test"));
        QVERIFY(core.isRunning());
        // Listed once it runs the core (before its exec it is a copy of this test).
        QVERIFY(QTest::qWaitFor([&] { return runSync(CoreProcess::findOwnedCoreProcesses(config)) == QList<qint64>{core.pid()}; }, 5000));
        runSync(CoreProcess::endStrayCoreProcess(core.pid(), config));
        QVERIFY(core.waitForEnd());
    }

    // Only processes of the core's name count, whatever else names the path.
    void findsOnlyCoresWithThePath()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString config = temp.filePath(QStringLiteral("Orlivo/core/config.json"));
        TestCore core(coreSimExecutable(), {"run", "-test", "-c", config}, QStringLiteral("hang-test"));
        TestCore longer(coreSimExecutable(), {"run", "-test", "-c", config + ".bak"}, QStringLiteral("hang-test"));
        // This path lacks the "core" folder, so it doesn't contain the one searched for.
        TestCore prefix(coreSimExecutable(), {"run", "-test", "-c", temp.filePath(QStringLiteral("Orlivo/config.json"))},
                        QStringLiteral("hang-test"));
        QProcess shell;
        // Here the path is in the command line, but the process is called sh.
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60"), config});
        QVERIFY(shell.waitForStarted());
        QVERIFY(core.isRunning() && longer.isRunning() && prefix.isRunning());
        // The command line contains the path: a longer path containing it counts too.
        QCOMPARE(runSync(CoreProcess::findOwnedCoreProcesses(config)), (QList<qint64>{core.pid(), longer.pid()}));
        // An empty path is contained in any command line, so it has to be answered with no process
        // at all; otherwise a cleanup without a path would end unrelated cores.
        QCOMPARE(runSync(CoreProcess::findOwnedCoreProcesses(QString())), QList<qint64>{});
        shell.kill();
        shell.waitForFinished();
    }

    void forceKillEndsTheProcessGroup()
    {
        // A process leading its own group with a child, as the controller launches the core.
        QProcess parent;
        // Runs in the child between fork and exec. The shell becomes the leader of a new group
        // that its sleep inherits; without this both would be in the test's own group, and a kill
        // of that group would hit the test as well.
        parent.setChildProcessModifier([] { ::setpgid(0, 0); });
        // The shell prints the id of its background child and then waits, so both are alive when
        // the forced end comes.
        parent.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!; wait")});
        QVERIFY(parent.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return parent.canReadLine(); }, 5000));
        const qint64 child = parent.readLine().trimmed().toLongLong();
        QVERIFY(child > 0 && processAlive(child));

        runSync(CoreProcess::forceKillCoreProcess(parent.processId()));
        QVERIFY(parent.waitForFinished(5000));
        // The orphaned child isn't this process's to reap, so its end is polled for instead of
        // being awaited through QProcess.
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(child); }, 5000));
    }

    void forceKillOfAGoneProcessSucceeds()
    {
        // No process can have an id above the system's limit.
        QFile limit(QStringLiteral("/proc/sys/kernel/pid_max"));
        QVERIFY(limit.open(QIODevice::ReadOnly));
        const qint64 beyond = limit.readAll().trimmed().toLongLong() + 1;
        // Unreadable text converts to 0 and would make this 1, the id of the init process; stop
        // here before a kill goes to it.
        QVERIFY(beyond > 1);
        runSync(CoreProcess::forceKillCoreProcess(beyond));
    }
};

QTEST_GUILESS_MAIN(TestCoreProcessPosix)
#include "tst_core_process_posix.moc"
