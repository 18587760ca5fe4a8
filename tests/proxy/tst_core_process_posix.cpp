#include "platform/core_process.h"
#include "proxy_test_support.h"
#include "services/proxy_controller.h"

#include "run_sync.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ProxyTest;

namespace {

bool processAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0;
}

// Restores an environment variable when the test ends.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const char *name)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_value(qgetenv(name))
    {
    }
    ~EnvironmentGuard()
    {
        if (m_had)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }
    void set(const QString &value)
    {
        if (value.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, value.toUtf8());
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_value;
};

} // namespace

class TestCoreProcessPosix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workDirectory_data()
    {
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("expected");
        const QString home = QDir::homePath();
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
        EnvironmentGuard appDataVariable("APPDATA");
        EnvironmentGuard stateHomeVariable("XDG_STATE_HOME");
        appDataVariable.set(appData);
        stateHomeVariable.set(stateHome);
        QCOMPARE(CoreProcess::defaultWorkDirectory(), expected);
    }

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

    void workDirectoryMustNotBeALink()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("Orlivo"))));
        QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), temp.filePath(QStringLiteral("Orlivo/core"))));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, CoreProcess::prepareWorkDirectory(temp.filePath(QStringLiteral("Orlivo/core"))));
    }

    void sha256()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        QFile file(temp.filePath(QStringLiteral("core")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("test");
        file.close();
        QCOMPARE(runSync(CoreProcess::sha256File(std::make_shared<const CoreProcess::HeldExecutable>(file.fileName()))),
                 QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
        try {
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
        QCOMPARE(::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(path).constData()), 0);
        QCOMPARE(runSync(CoreProcess::sha256File(held)), verified);

        const QString config = temp.filePath(QStringLiteral("core/config.json"));
        QProcess core;
        core.setProgram(path);
        core.setArguments({QStringLiteral("-c"), QStringLiteral("echo \"ran:$VEYRA_PROBE:$(pwd)\"; sleep 60"), config});
        core.setWorkingDirectory(temp.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VEYRA_PROBE"), QStringLiteral("set"));
        core.setProcessEnvironment(environment);
        CoreProcess::prepareCoreLaunch(core, held);
        core.start();
        QVERIFY(core.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return core.canReadLine(); }, 5000));
        QCOMPARE(QString::fromLocal8Bit(core.readLine()).trimmed(), QStringLiteral("ran:set:") + QDir(temp.path()).canonicalPath());
        QCOMPARE(runSync(CoreProcess::findOwnedCoreProcesses(config)), QList<qint64>{core.processId()});
        runSync(CoreProcess::forceKillCoreProcess(core.processId()));
        QVERIFY(core.waitForFinished(5000));
    }

    // Only processes of the core's name count, whatever else names the path.
    void findsOnlyCoresWithThePath()
    {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString config = temp.filePath(QStringLiteral("Orlivo/core/config.json"));
        TestCore core(coreSimExecutable(), {"run", "-test", "-c", config}, QStringLiteral("hang-test"));
        TestCore longer(coreSimExecutable(), {"run", "-test", "-c", config + ".bak"}, QStringLiteral("hang-test"));
        TestCore prefix(coreSimExecutable(), {"run", "-test", "-c", temp.filePath(QStringLiteral("Orlivo/config.json"))},
                        QStringLiteral("hang-test"));
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60"), config});
        QVERIFY(shell.waitForStarted());
        QVERIFY(core.isRunning() && longer.isRunning() && prefix.isRunning());
        // The command line contains the path: a longer path containing it counts too.
        QCOMPARE(runSync(CoreProcess::findOwnedCoreProcesses(config)), (QList<qint64>{core.pid(), longer.pid()}));
        QCOMPARE(runSync(CoreProcess::findOwnedCoreProcesses(QString())), QList<qint64>{});
        shell.kill();
        shell.waitForFinished();
    }

    void forceKillEndsTheProcessGroup()
    {
        // A process leading its own group with a child, as the controller launches the core.
        QProcess parent;
        parent.setChildProcessModifier([] { ::setpgid(0, 0); });
        parent.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!; wait")});
        QVERIFY(parent.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return parent.canReadLine(); }, 5000));
        const qint64 child = parent.readLine().trimmed().toLongLong();
        QVERIFY(child > 0 && processAlive(child));

        runSync(CoreProcess::forceKillCoreProcess(parent.processId()));
        QVERIFY(parent.waitForFinished(5000));
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(child); }, 5000));
    }

    void forceKillOfAGoneProcessSucceeds()
    {
        // No process can have an id above the system's limit.
        QFile limit(QStringLiteral("/proc/sys/kernel/pid_max"));
        QVERIFY(limit.open(QIODevice::ReadOnly));
        const qint64 beyond = limit.readAll().trimmed().toLongLong() + 1;
        QVERIFY(beyond > 1);
        runSync(CoreProcess::forceKillCoreProcess(beyond));
    }
};

QTEST_GUILESS_MAIN(TestCoreProcessPosix)
#include "tst_core_process_posix.moc"
