/*
 * Drives the proxy controller through full starts, status queries and stops against a simulated
 * core whose behaviour is chosen by an environment variable. The core is a real process with a
 * real metrics endpoint, so the tests look at its effects from outside: process ids, files in the
 * work folder, and the status or exception that comes back. Before each test, init() makes fresh
 * settings, a temporary folder and a free port; a test adjusts these, creates the controller and
 * awaits its tasks through settle() or runSync(). Cores are recognised by the configuration path
 * in their command line, and cleanup() ends those that are left by the same path.
 */
#include "platform/core_process.h"
#include "proxy_test_support.h"
#include "services/windows_core_proxy_controller.h"

#include "run_sync.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QCoroNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <signal.h>

using namespace std::chrono_literals;
using namespace ProxyTest;

namespace {

const QString kGlobalMode = QStringLiteral("全局模式");
// How to grant the core its right to the TUN device, as the controller appends it.
QString tunHint()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows TUN requires Administrator privileges. Restart VeyraVPN Client as administrator.");
#else
    // earlyExit compares this with the end of the failure's detail, so it has to match the
    // controller's wording to the letter.
    return QStringLiteral("On Linux only the VeyraVPN system helper (veyravpn-helper, installed by the VeyraVPN package) may create the TUN device."
                          " Check it with: systemctl status veyravpn-helper.socket veyravpn-helper.service;"
                          " where polkit is not running, your user must be in the group veyravpn (sudo usermod -aG veyravpn $USER, then sign in again).");
#endif
}

// Runs a controller operation to its end and hands back the status or the failure.
struct Outcome
{
    // settle() fills exactly one of the two: the status on success, the failure when a
    // ProxyException was thrown.
    std::optional<ProxyStatus> status;
    std::optional<ProxyException> failure;
};

// Turns an expected failure into a value, so that a test can compare its code, message and detail.
// Other exception types pass through and fail the test.
Outcome settle(QCoro::Task<ProxyStatus> task)
{
    try {
        return {runSync(std::move(task)), std::nullopt};
    } catch (const ProxyException &error) {
        return {std::nullopt, error};
    }
}

QList<qint64> ownedCores(const QString &configFile)
{
    return runSync(CoreProcess::findOwnedCoreProcesses(configFile));
}

bool processAlive(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && ::kill(pid_t(pid), 0) == 0;
}

// A file that can't be opened reads as empty text, just like an empty one, so callers check the
// content and don't need a separate error path.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Besides a failed open, a short write and the -1 of a failed one count as failure too.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The expected hash is computed from the executable in use, so a rebuilt simulated core needs no
// change here.
QString bundleCoreSha256()
{
    return runSync(CoreProcess::sha256File(std::make_shared<const CoreProcess::HeldExecutable>(coreSimExecutable())));
}

} // namespace

class TestCoreProxyController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    // Tests change this before they call makeController(), which hands it to the new controller.
    CoreControllerSettings m_settings;

    std::unique_ptr<WindowsCoreProxyController> makeController() const
    {
        return std::make_unique<WindowsCoreProxyController>(m_settings);
    }

    // Lies in the test's own temporary folder, which makes the path unique: a search by it can't
    // hit the core of another test or a real one.
    QString configFile() const { return QDir(m_settings.workDirectory).filePath(QStringLiteral("config.json")); }

    // Ends whatever a test left behind with our configuration path.
    void endOwnedCores()
    {
        for (const qint64 pid : ownedCores(configFile()))
            runSync(CoreProcess::forceKillCoreProcess(pid));
    }

private Q_SLOTS:
    // Runs before every test and every table row, so nothing a row changes reaches the next.
    void init()
    {
        // A mode inherited from the calling shell would change how the simulated core behaves, so
        // it is cleared before the first test as well.
        qunsetenv("ORLIVO_CORE_SIM_MODE");
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        // A port of its own keeps the test from reading the counters of a core that still listens
        // elsewhere on this machine.
        const quint16 port = freeLoopbackPort();
        QVERIFY(port != 0);
        // Starting from a new object drops what an earlier test overrode, such as a longer start
        // watch or the replaced functions for ending the core.
        m_settings = CoreControllerSettings();
        m_settings.applicationDirectory = devBundleDirectory();
        m_settings.workDirectory = m_temp->filePath(QStringLiteral("Orlivo/core"));
        m_settings.metricsListen = QStringLiteral("127.0.0.1:%1").arg(port);
        // Polling five times a second brings counters into the status soon after the start and
        // keeps the waits below short.
        m_settings.statsInterval = 200ms;
        m_settings.metricsTimeout = 1000ms;
    }

    // Also runs after a failed test. The cores are ended before the temporary folder is removed,
    // since they still work with files in it.
    void cleanup()
    {
        qunsetenv("ORLIVO_CORE_SIM_MODE");
        endOwnedCores();
        m_temp.reset();
    }

    // Follows one full run: start, configuration on disk, counters, stop. The leftover file is
    // placed before the controller exists, and its removal is checked at the end together with
    // that of the configuration.
    void startRunsTheCoreAndStopEndsIt()
    {
        // A temporary of a write killed midway is cleared by the next start.
        QVERIFY(QDir().mkpath(m_settings.workDirectory));
        const QString leftover = configFile() + QStringLiteral(".Ab12Cd");
        QFile stale(leftover);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        auto controller = makeController();
        const QDateTime before = QDateTime::currentDateTime();
        const Outcome started = settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")));
        // The message argument is evaluated even when the check passes, hence the test for a
        // failure before it is read.
        QVERIFY2(started.status, started.failure ? qPrintable(started.failure->displayMessage()) : "");
        QVERIFY(started.status->running);
        QVERIFY(started.status->startedAt);
        QVERIFY(*started.status->startedAt >= before);
        QVERIFY(*started.status->startedAt <= QDateTime::currentDateTime());
        QVERIFY(!started.status->errorCode);

        // The configuration lies in a private work directory and names our metrics address.
        const auto config = nlohmann::json::parse(readFile(configFile()).toStdString(), nullptr, false);
        QVERIFY(config.is_object());
        QCOMPARE(QString::fromStdString(config["metrics"]["listen"].get<std::string>()), m_settings.metricsListen);
        // Qt's permission flags use one hex digit per class, so the mask is 0x0777 and not octal:
        // user, group and others are compared, and the separate owner digit 0x7000 is left out.
        // What must remain is 0x0700.
        QCOMPARE(QFileInfo(m_settings.workDirectory).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

        // The id is noted while the core runs; after the stop it is the only way to ask whether
        // that very process is gone.
        const QList<qint64> cores = ownedCores(configFile());
        QCOMPARE(cores.size(), 1);

        // The stand-in's counters grow from its start; the first polls bring them.
        QVERIFY(QTest::qWaitFor([&] {
            const ProxyStatus status = runSync(controller->status());
            return status.running && status.uplinkBytes > 0 && status.downlinkBytes > 0;
        }, 10000));

        const Outcome stopped = settle(controller->stop());
        QVERIFY(stopped.status);
        // A default status means not running, no start time, both counters back at 0 and no error:
        // a requested stop isn't reported as an exit.
        QCOMPARE(*stopped.status, ProxyStatus());
        // The process may take a moment to disappear from the system, so its end is polled for up
        // to 5 seconds.
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(cores.first()); }, 5000));
        QCOMPARE(runSync(controller->status()), ProxyStatus());
        // The user's id does not outlive the core on disk.
        QVERIFY(!QFileInfo::exists(configFile()));
        QVERIFY(!QFileInfo::exists(leftover));
    }

    // The first entry of detailParts is what the detail must begin with; the others must occur
    // somewhere in it. Rows whose output speaks of missing rights expect the permission code and
    // the hint at the end, while an ordinary exit with the same exit code 1 keeps the general
    // code.
    void earlyExit_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("detailParts");
        QTest::newRow("access denied") << "access-denied" << "CORE_TUN_PERMISSION_DENIED"
                                       << QStringList{"Core exited with code 1\n", "Access is denied.", "\n" + tunHint()};
#ifndef Q_OS_WIN
        QTest::newRow("no CAP_NET_ADMIN") << "no-net-admin" << "CORE_TUN_PERMISSION_DENIED"
                                          << QStringList{"Core exited with code 1\n", "operation not permitted", "\n" + tunHint()};
#endif
        // The exit line and the first output line are joined by the line break with which the
        // formatted tail begins.
        QTest::newRow("exit at once") << "exit1" << "CORE_EXITED"
                                      << QStringList{"Core exited with code 1\n[stderr] core-sim: simulated start failure"};
    }

    void earlyExit()
    {
        QFETCH(QString, mode);
        QFETCH(QString, code);
        QFETCH(QStringList, detailParts);
        // A generous watch: these cores exit at once, however busy the machine is.
        m_settings.startWatch = 10s;
        qputenv("ORLIVO_CORE_SIM_MODE", mode.toUtf8());
        auto controller = makeController();
        const Outcome outcome = settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->code(), code);
        QCOMPARE(outcome.failure->message(), QStringLiteral("Orlivo-Core 启动后立即退出"));
        const QString detail = outcome.failure->detail().value_or(QString());
        QVERIFY2(detail.startsWith(detailParts.first()), qPrintable(detail));
        // as_const keeps the loop from detaching the shared list.
        for (const QString &part : std::as_const(detailParts))
            QVERIFY2(detail.contains(part), qPrintable(detail));
        if (code == QLatin1String("CORE_TUN_PERMISSION_DENIED"))
            QVERIFY2(detail.endsWith(tunHint()), qPrintable(detail));

        // A start that failed because the core exited is remembered: later status queries give the
        // same code and detail as the exception, with no start time.
        const ProxyStatus status = runSync(controller->status());
        QVERIFY(!status.running);
        QVERIFY(!status.startedAt);
        QCOMPARE(status.errorCode, std::optional<QString>(code));
        QCOMPARE(status.errorDetail, std::optional<QString>(detail));
    }

    void outputTailHoldsTheLast24Lines()
    {
        m_settings.startWatch = 10s;
        // The core writes 30 numbered lines and then exits with code 1.
        qputenv("ORLIVO_CORE_SIM_MODE", "spam:30");
        auto controller = makeController();
        const Outcome outcome = settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->code(), QStringLiteral("CORE_EXITED"));
        const QStringList lines = outcome.failure->detail().value_or(QString()).split(QLatin1Char('\n'));
        // One line for the exit code, then the last 24 lines of output.
        QCOMPARE(lines.size(), 1 + 24);
        QCOMPARE(lines.first(), QStringLiteral("Core exited with code 1"));
        for (int i = 1; i < lines.size(); ++i) {
            QVERIFY2(lines[i].startsWith(QStringLiteral("[stdout] ")), qPrintable(lines[i]));
            QVERIFY2(lines[i].endsWith(QStringLiteral("output line %1/30").arg(i + 6)), qPrintable(lines[i]));
        }
        // The diagnostics report gets all 30 (up to 40), also after the exit.
        const QStringList recent = runSync(controller->describeCore()).recentOutput;
        QCOMPARE(recent.size(), 30);
        QVERIFY2(recent.first().endsWith(QStringLiteral("output line 1/30")), qPrintable(recent.first()));
    }

    // The core lives for two seconds, long enough for the start to succeed. Nobody awaits its exit
    // afterwards, so the controller has to notice it by itself and report it through the status.
    void laterExitIsReportedByTheNextStatus()
    {
        qputenv("ORLIVO_CORE_SIM_MODE", "exit-after:2");
        auto controller = makeController();
        const Outcome started = settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")));
        QVERIFY(started.status && started.status->running);

        ProxyStatus status;
        QVERIFY(QTest::qWaitFor([&] {
            status = runSync(controller->status());
            return !status.running;
        }, 15000));
        QVERIFY(!status.startedAt);
        // The traffic of the ended core isn't carried over into the failed status.
        QCOMPARE(status.uplinkBytes, 0);
        QCOMPARE(status.errorCode, std::optional<QString>(QStringLiteral("CORE_EXITED")));
        const QString detail = status.errorDetail.value_or(QString());
        QVERIFY2(detail.startsWith(QStringLiteral("Core exited with code 1\n")), qPrintable(detail));
        QVERIFY2(detail.contains(QStringLiteral("[stderr] core-sim: simulated failure after 2 s")), qPrintable(detail));
        // The core got the bundle's asset folder.
        const QString assets = QDir::toNativeSeparators(QDir(devBundleDirectory()).filePath(QStringLiteral("orlivo-core/assets")));
        QVERIFY2(detail.contains(QStringLiteral("ORLIVOCORE_LOCATION_ASSET=") + assets), qPrintable(detail));
        // An exception made from a stored status has the same message as one thrown by a start
        // that fails at once.
        QCOMPARE(ProxyException::status(status).message(), QStringLiteral("Orlivo-Core 启动后立即退出"));
    }

    // The core is first run with -test to check the configuration, and in this mode that run
    // doesn't end. The timeout has to end the hanging process as well as the start, and unlike an
    // exit it leaves no error in the status.
    void hangingConfigTestTimesOut()
    {
        m_settings.configTestTimeout = 1s;
        qputenv("ORLIVO_CORE_SIM_MODE", "hang-test");
        auto controller = makeController();
        const Outcome outcome = settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->code(), QStringLiteral("CORE_START_TIMEOUT"));
        QCOMPARE(outcome.failure->message(), QStringLiteral("Orlivo-Core 配置检查超时"));
        QVERIFY(!outcome.failure->detail());
        QVERIFY(ownedCores(configFile()).isEmpty());
        QCOMPARE(runSync(controller->status()), ProxyStatus());
    }

    // A configuration can be refused at two points with the same code. The builder refuses an
    // unsupported node type before a core is run, and the status stays without an error; a refusal
    // by the core's own test run comes with its exit code and output and is remembered.
    void refusedConfiguration_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("publicKey");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detailStart");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("refused by the builder") << "trojan" << "0YuRiu3kOvLt73Fg57_cE-Ze5mWHe1l2iHtEZbIXGko"
                                                << "节点配置不完整或与当前 Orlivo-Core 不兼容"
                                                << "VeyraVPN core only supports VLESS nodes in this client package: trojan" << false;
        QTest::newRow("refused by the core's test run") << "vless" << "not-a-key" << "节点配置无效"
                                                        << "Core config check failed with code 23\n" << true;
    }

    void refusedConfiguration()
    {
        QFETCH(QString, type);
        QFETCH(QString, publicKey);
        QFETCH(QString, message);
        QFETCH(QString, detailStart);
        QFETCH(bool, remembered);
        ServerNode node = vlessNode();
        node.type = type;
        // The type is changed in the raw JSON too, so that both descriptions of the node agree
        // whichever the builder reads.
        node.raw["type"] = type.toStdString();
        node.raw["tlsSettings"]["publicKey"] = publicKey.toStdString();
        auto controller = makeController();
        const Outcome outcome = settle(controller->start(node, kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")));
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->code(), QStringLiteral("CORE_CONFIG_INVALID"));
        QCOMPARE(outcome.failure->message(), message);
        const QString detail = outcome.failure->detail().value_or(QString());
        QVERIFY2(detail.startsWith(detailStart), qPrintable(detail));
        const ProxyStatus status = runSync(controller->status());
        QCOMPARE(status.errorCode.has_value(), remembered);
        if (remembered) {
            // The core's own output has to follow the exit code, since that is where the reason
            // for the refusal stands.
            QVERIFY2(detail.contains(QStringLiteral("[stderr] Failed to load config")), qPrintable(detail));
            QCOMPARE(status.errorDetail, std::optional<QString>(detail));
        }
        QVERIFY(ownedCores(configFile()).isEmpty());
    }

    // Both starts are issued before either is awaited. The order in which they end is recorded by
    // the coroutines themselves, so it doesn't depend on which task the test waits for first.
    void twoQuickStartsRunOneAfterTheOther()
    {
        auto controller = makeController();
        QList<int> finished;
        std::optional<ProxyStatus> first, second;
        const ServerNode node = vlessNode();
        // The coroutine uses its captures through the lambda object and writes to its slot by
        // reference, so run, first and second must outlive both tasks. Both are awaited before the
        // slot returns.
        auto run = [&](int index, std::optional<ProxyStatus> &slot) -> QCoro::Task<> {
            try {
                slot = co_await controller->start(node, kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b"));
            } catch (const ProxyException &error) {
                // A failure is logged and not passed on, so the index is still recorded; the empty
                // slot then fails the check below.
                qWarning("start %d failed: %s", index, error.what());
            }
            finished << index;
        };
        QCoro::Task<> a = run(1, first);
        QCoro::Task<> b = run(2, second);
        // The second task is awaited first on purpose: the first must get its turn and finish
        // without anyone waiting for it.
        runSync(std::move(b));
        runSync(std::move(a));
        QCOMPARE(finished, (QList<int>{1, 2}));
        QVERIFY(first && first->running);
        QVERIFY(second && second->running);
        QVERIFY(*first->startedAt <= *second->startedAt);
        // The second start stopped the first core: one core runs.
        QCOMPARE(ownedCores(configFile()).size(), 1);
        QVERIFY(runSync(controller->status()).running);
        QVERIFY(settle(controller->stop()).status);
    }

    void failedOperationDoesNotBlockTheNext()
    {
        auto controller = makeController();
        ServerNode bad = vlessNode();
        bad.type = QStringLiteral("trojan");
        auto failing = controller->start(bad, kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b"));
        // Requested while the failing start hasn't been awaited yet. Its failure must reach its
        // own caller and still let this operation go ahead.
        auto next = controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b"));
        QVERIFY(settle(std::move(failing)).failure);
        const Outcome outcome = settle(std::move(next));
        QVERIFY(outcome.status && outcome.status->running);
        QVERIFY(settle(controller->stop()).status);
    }

    // Start and stop both have to clear away cores that an earlier run left behind with this
    // configuration path, although this controller didn't launch them.
    void strayCoresOfOurConfigurationAreEnded_data()
    {
        QTest::addColumn<bool>("viaStart");
        QTest::newRow("by a stop") << false;
        QTest::newRow("by a start") << true;
    }

    void strayCoresOfOurConfigurationAreEnded()
    {
        QFETCH(bool, viaStart);
        QVERIFY(QDir().mkpath(m_settings.workDirectory));
        const QString otherConfig = m_temp->filePath(QStringLiteral("other/config.json"));
        // Test runs that hang keep running with the configuration path in their command line.
        TestCore ours(coreSimExecutable(), {"run", "-test", "-c", configFile()}, QStringLiteral("hang-test"));
        TestCore oursToo(coreSimExecutable(), {"run", "-test", "-c", configFile()}, QStringLiteral("hang-test"));
        // The same program under another configuration path must survive, which shows that the
        // cleanup goes by path and not by name alone.
        TestCore other(coreSimExecutable(), {"run", "-test", "-c", otherConfig}, QStringLiteral("hang-test"));
        QVERIFY(ours.isRunning() && oursToo.isRunning() && other.isRunning());
        // Makes sure both strays are visible to the search before the controller is asked to end
        // them; otherwise their end would prove nothing.
        QCOMPARE(ownedCores(configFile()), (QList<qint64>{ours.pid(), oursToo.pid()}));

        auto controller = makeController();
        const Outcome outcome = viaStart ? settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")))
                                         : settle(controller->stop());
        QVERIFY2(outcome.status, outcome.failure ? qPrintable(outcome.failure->displayMessage()) : "");
        // After a start exactly the new core counts as running; after a stop nothing does, strays
        // included.
        QCOMPARE(outcome.status->running, viaStart);
        QVERIFY(ours.waitForEnd());
        QVERIFY(oursToo.waitForEnd());
        QVERIFY(other.isRunning());
        if (viaStart)
            QVERIFY(settle(controller->stop()).status);
    }

    // A change is written as action:argument. "manifest" writes the argument as the new manifest,
    // "remove" deletes the named file, and "move" takes "from>to" relative to the application
    // folder. {real} and {REAL} are replaced by the executable's hash in lower and upper case.
    void bundleProblems_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("code"); // empty: the start succeeds
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail"); // {real} stands for the executable's hash
        QTest::newRow("hash mismatch") << "manifest:{\"core\":{\"sha256\":\"" + QString(64, u'0') + "\"}}"
                                       << "CORE_HASH_MISMATCH" << "Windows Orlivo-Core 校验失败"
                                       << "orlivo-core SHA256 mismatch. expected=" + QString(64, u'0') + " actual={real}";
        QTest::newRow("manifest missing") << "remove:release-manifest.json" << "CORE_MANIFEST_MISSING"
                                          << "缺少 Windows Orlivo-Core 校验清单" << "release-manifest.json 不存在，无法验证 bundled orlivo-core。";
        // A manifest that can't be parsed, or isn't an object, is reported exactly like a missing
        // one.
        QTest::newRow("manifest not JSON") << "manifest:{\"core\":" << "CORE_MANIFEST_MISSING" << "缺少 Windows Orlivo-Core 校验清单"
                                           << "release-manifest.json 不存在，无法验证 bundled orlivo-core。";
        QTest::newRow("manifest not an object") << "manifest:[\"{real}\"]" << "CORE_MANIFEST_MISSING"
                                                << "缺少 Windows Orlivo-Core 校验清单"
                                                << "release-manifest.json 不存在，无法验证 bundled orlivo-core。";
        // The hash is a number here and not a text, so it counts as not given: the manifest is
        // readable but invalid.
        QTest::newRow("manifest without a hash") << "manifest:{\"core\":{\"version\":\"1\",\"sha256\":5}}" << "CORE_MANIFEST_INVALID"
                                                 << "Windows Orlivo-Core 校验清单无效"
                                                 << "release-manifest.json 未包含 core.sha256 或 files[orlivo-core]。";
        // Once core.sha256 is present, even blank, the files entry isn't consulted, although here
        // it holds the right hash.
        QTest::newRow("blank core hash wins over files") << "manifest:{\"core\":{\"sha256\":\"  \"},\"files\":{\"orlivo-core\":\"{real}\"}}"
                                                         << "CORE_MANIFEST_INVALID" << "Windows Orlivo-Core 校验清单无效"
                                                         << "release-manifest.json 未包含 core.sha256 或 files[orlivo-core]。";
        // Blanks around the hash and its letter case don't matter for the comparison.
        QTest::newRow("files entry in upper case") << "manifest:{\"files\":{\"orlivo-core\":\" {REAL} \"}}" << "" << "" << "";
        // The data subfolder is a second place to look, for the manifest here and for the core's
        // folder in the last row.
        QTest::newRow("manifest in the data folder") << "move:release-manifest.json>data/release-manifest.json" << "" << "" << "";
        QTest::newRow("executable missing") << "remove:orlivo-core/orlivo-core" << "CORE_BINARY_MISSING" << "缺少 Windows Orlivo-Core 运行时"
                                            << "请重新安装包含 orlivo-core 和 release-manifest.json 的 Windows 客户端包。";
        QTest::newRow("core in the data folder") << "move:orlivo-core>data/orlivo-core" << "" << "" << "";
    }

    void bundleProblems()
    {
        QFETCH(QString, change);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        const QString real = bundleCoreSha256();
        const QString app = m_temp->filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(app));
        // The row works on a copy, because it damages the bundle and the other tests still need
        // the original.
        QVERIFY(copyDevBundle(app));
        const QDir appDir(app);
        const QString action = change.section(QLatin1Char(':'), 0, 0);
        // The argument is everything after the first colon, so the colons inside the JSON text
        // survive the split.
        const QString argument = change.section(QLatin1Char(':'), 1).replace(QStringLiteral("{real}"), real).replace(QStringLiteral("{REAL}"), real.toUpper());
        if (action == QLatin1String("manifest")) {
            QVERIFY(writeFile(appDir.filePath(QStringLiteral("release-manifest.json")), argument.toUtf8()));
        } else if (action == QLatin1String("remove")) {
            QVERIFY(QFile::remove(appDir.filePath(argument)));
        } else if (action == QLatin1String("move")) {
            const QString to = appDir.filePath(argument.section(QLatin1Char('>'), 1));
            // The target's folder may not exist yet, and rename doesn't create it.
            QVERIFY(QDir().mkpath(QFileInfo(to).path()));
            QVERIFY(QDir().rename(appDir.filePath(argument.section(QLatin1Char('>'), 0, 0)), to));
        }
        m_settings.applicationDirectory = app;

        auto controller = makeController();
        // The diagnostics report's view of the bundle; the core is asked for
        // its version only once it passed the check.
        const CoreReportFacts core = runSync(controller->describeCore());
        if (code.isEmpty()) {
            QCOMPARE(core.manifestCheck, QStringLiteral("通过"));
            QVERIFY2(core.version.startsWith(QStringLiteral("Orlivo-Core ")), qPrintable(core.version));
        } else {
            QCOMPARE(core.manifestCheck, QStringLiteral("未通过 [%1] %2").arg(code, message));
            QCOMPARE(core.version, QString());
        }

        const Outcome outcome = settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")));
        if (code.isEmpty()) {
            QVERIFY2(outcome.status, outcome.failure ? qPrintable(outcome.failure->displayMessage()) : "");
            QVERIFY(outcome.status->running);
            QVERIFY(settle(controller->stop()).status);
            return;
        }
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->code(), code);
        QCOMPARE(outcome.failure->message(), message);
        // The placeholder occurs in the hash mismatch row; in the others the replacement changes
        // nothing.
        QCOMPARE(outcome.failure->detail(), std::optional<QString>(detail.replace(QStringLiteral("{real}"), real)));
        // Bundle failures leave no error behind in the status.
        QCOMPARE(runSync(controller->status()), ProxyStatus());
    }

    // Whatever the metrics endpoint answers, the core has to stay reported as running. Unusable
    // answers leave the counters at 0, while numbers given as decimal texts are counted. An answer
    // over 64 KiB is dropped as a whole.
    void metricsProblemsLeaveTheCounters_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("counted");
        QTest::newRow("status 500") << "metrics-500" << false;
        QTest::newRow("not JSON") << "metrics-garbage" << false;
        QTest::newRow("counters as decimal texts") << "metrics-text" << true;
        QTest::newRow("answer past 64 KiB") << "metrics-huge" << false;
    }

    void metricsProblemsLeaveTheCounters()
    {
        QFETCH(QString, mode);
        QFETCH(bool, counted);
        qputenv("ORLIVO_CORE_SIM_MODE", mode.toUtf8());
        auto controller = makeController();
        const Outcome started = settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b")));
        QVERIFY(started.status && started.status->running);
        if (counted) {
            QVERIFY(QTest::qWaitFor([&] { return runSync(controller->status()).uplinkBytes > 0; }, 10000));
        } else {
            // Make sure the endpoint answers (badly), then let several polls pass.
            QNetworkAccessManager network;
            // A proxy configured on the machine must not come between the test and the loopback
            // address.
            network.setProxy(QNetworkProxy::NoProxy);
            std::unique_ptr<QNetworkReply> reply(
                network.get(QNetworkRequest(QUrl(QStringLiteral("http://%1/debug/vars").arg(m_settings.metricsListen)))));
            QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
            // Any HTTP status will do, as it proves that the endpoint is up. The zeros below then
            // come from bad answers and not from a core that isn't listening yet.
            QVERIFY(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
            // Five intervals of 200 ms: one second, in which several bad answers arrive.
            QTest::qWait(int(m_settings.statsInterval.count()) * 5);
            const ProxyStatus status = runSync(controller->status());
            QVERIFY(status.running);
            QCOMPARE(status.uplinkBytes, 0);
            QCOMPARE(status.downlinkBytes, 0);
        }
        QVERIFY(settle(controller->stop()).status);
    }

    void stopThatCannotEndTheCoreKeepsReportingIt()
    {
        // A core that outlives its kill and whose forced end is refused, as an
        // elevated core is on Windows.
        m_settings.stopWait = 200ms;
        // Takes the place of the normal way to end the core and does nothing, so the stop runs
        // into its short wait and goes on to the forced end.
        m_settings.endCore = [](QProcess &) {};
        m_settings.forceEndCore = [](qint64) -> QCoro::Task<> {
            throw ProxyException(QStringLiteral("CORE_STOP_FAILED"), QStringLiteral("Windows Orlivo-Core close failed"),
                                 QStringLiteral("\n[stderr] Access is denied."));
            // Not reached, but it makes the lambda a coroutine: the exception is then stored in
            // the returned task and thrown when that is awaited, not at the call.
            co_return;
        };
        auto controller = makeController();
        QVERIFY(settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b"))).status);
        // Noted now, because the test has to end this process itself later on.
        const QList<qint64> cores = ownedCores(configFile());
        QCOMPARE(cores.size(), 1);

        const Outcome stopped = settle(controller->stop());
        QVERIFY(stopped.failure);
        QCOMPARE(stopped.failure->code(), QStringLiteral("CORE_STOP_FAILED"));
        // Still reported as running, and its traffic is polled again.
        QVERIFY(QTest::qWaitFor([&] {
            const ProxyStatus status = runSync(controller->status());
            return status.running && status.uplinkBytes > 0;
        }, 10000));

        // No longer marked as being stopped: when it ends now, that is an exit of its own.
        ::kill(pid_t(cores.first()), SIGKILL);
        ProxyStatus status;
        QVERIFY(QTest::qWaitFor([&] {
            status = runSync(controller->status());
            return !status.running;
        }, 10000));
        QCOMPARE(status.errorCode, std::optional<QString>(QStringLiteral("CORE_EXITED")));
        // An end by a signal is given as the negative signal number; SIGKILL is 9.
        QVERIFY2(status.errorDetail.value_or(QString()).startsWith(QStringLiteral("Core exited with code -9")),
                 qPrintable(status.errorDetail.value_or(QString())));
    }

    // There is no stop before the reset: the destructor alone has to see to it that no core goes
    // on running without a controller. The id is noted first, as nothing else leads to the process
    // afterwards.
    void destroyingTheControllerEndsItsCore()
    {
        auto controller = makeController();
        QVERIFY(settle(controller->start(vlessNode(), kGlobalMode, QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b"))).status);
        const QList<qint64> cores = ownedCores(configFile());
        QCOMPARE(cores.size(), 1);
        controller.reset();
        QVERIFY(QTest::qWaitFor([&] { return !processAlive(cores.first()); }, 5000));
    }
};

// No window is needed, but the application object is: processes, timers and network replies depend
// on its event loop.
QTEST_GUILESS_MAIN(TestCoreProxyController)
#include "tst_core_proxy_controller.moc"
