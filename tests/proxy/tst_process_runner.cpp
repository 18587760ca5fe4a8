/*
 * Runs real POSIX programs through runProcess() and checks what comes back: exit code, decoded
 * output, environment, working directory, timeout and start failure. Each run goes through
 * runSync(), which hands the test either a ProcessResult or the exception the runner raised.
 * Behaviour is steered by a ProcessOptions built in the test. The scripts write their output with
 * printf or echo, so the expected text is known exactly.
 */
#include "platform/process_runner.h"

#include "run_sync.h"
#include "services/core_diagnostics.h"
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace std::chrono_literals;

namespace {

// Test scripts only; the runner itself never goes through a shell.
ProcessResult runShell(const QString &script, ProcessOptions options = {})
{
    // The script travels as a single argument after -c, so its quotes, redirections and $$ are
    // interpreted by this shell alone.
    return runSync(runProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, options));
}

} // namespace

class TestProcessRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collectsExitCodeAndBothOutputs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("success") << "printf 'Configuration OK.\\n'" << 0 << "Configuration OK.\n" << "";
        QTest::newRow("failure on stderr") << "printf 'x'; printf 'bad config' >&2; exit 23" << 23 << "x" << "bad config";
        // Octal 377 is byte 0xFF, which can't occur in UTF-8: it becomes one U+FFFD while the
        // letters on both sides survive.
        QTest::newRow("malformed UTF-8 replaced") << "printf 'a\\377b'" << 0 << QStringLiteral("a\uFFFDb") << "";
        // $$ is the shell's own pid, so it kills itself. Death by signal 9 is expected as -9,
        // which no normal exit status can equal.
        QTest::newRow("ended by a signal") << "kill -9 $$" << -9 << "" << "";
    }

    void collectsExitCodeAndBothOutputs()
    {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const ProcessResult result = runShell(script);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.standardOutput, out);
        QCOMPARE(result.standardError, err);
    }

    // Windows tools write in the console's code page (936 on a Chinese
    // system): read with it, their refusal is recognised and gets the hint.
    void decodesOutputAsTold()
    {
        // Qt has this codec only where its build or platform supplies it; checking first keeps
        // that case apart from a decoding failure.
        QVERIFY(QStringDecoder("GB18030").isValid());
        ProcessOptions options;
        // Decoded into a QString while the decoder lives: decode() returns a
        // view that refers to it.
        options.decodeOutput = [](const QByteArray &bytes) -> QString {
            QStringDecoder decoder("GB18030");
            return decoder.decode(bytes);
        };
        // Eight bytes in octal, two for each of the four characters expected below; they are not
        // valid UTF-8.
        const ProcessResult result = runShell(QStringLiteral("printf 'ERROR: \\276\\334\\276\\370\\267\\303\\316\\312' >&2"), options);
        QCOMPARE(result.standardError, QStringLiteral("ERROR: 拒绝访问"));
        QVERIFY(CoreDiagnostics::withWindowsCleanupHint(formatProcessResult(result)) != formatProcessResult(result));
    }

    // Called with the process fully set up, before it starts.
    void preparesTheProcessBeforeItStarts()
    {
        ProcessOptions options;
        options.environment.insert(QStringLiteral("VEYRA_PROBE"), QStringLiteral("from options"));
        QString seen;
        options.prepare = [&seen](QProcess &process) {
            seen = process.processEnvironment().value(QStringLiteral("VEYRA_PROBE"));
            // Arguments set here replace those given to runProcess(), hence "prepared" and not
            // "plain" below.
            process.setArguments({QStringLiteral("-c"), QStringLiteral("printf prepared")});
        };
        QCOMPARE(runShell(QStringLiteral("printf plain"), options).standardOutput, QStringLiteral("prepared"));
        QCOMPARE(seen, QStringLiteral("from options"));
    }

    // Both pipes filled far beyond their buffers at once must not stall.
    void drainsLargeOutputOnBothStreams()
    {
        // Each stream gets 4000 lines of 50 bytes, about 200 kB. Emptying one pipe before the
        // other would leave the shell blocked on the full one.
        const ProcessResult result = runShell(QStringLiteral(
            "i=0; while [ $i -lt 4000 ]; do echo 'stdout line of some length, 0123456789 0123456789'; "
            "echo 'stderr line of some length, 0123456789 0123456789' >&2; i=$((i+1)); done"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput.count(QLatin1Char('\n')), 4000);
        QCOMPARE(result.standardError.count(QLatin1Char('\n')), 4000);
    }

    void usesWorkingDirectoryAndAddedEnvironment()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        qputenv("VEYRA_RUNNER_INHERITED", "inherited");
        ProcessOptions options;
        options.workingDirectory = directory.path();
        options.environment.insert(QStringLiteral("xray.location.asset"), QStringLiteral("/opt/assets"));
        // Straight to the programs: a shell would drop names with dots.
        const ProcessResult environment = runSync(runProcess(QStringLiteral("/usr/bin/env"), {}, options));
        const ProcessResult pwd = runSync(runProcess(QStringLiteral("/bin/pwd"), {QStringLiteral("-P")}, options));
        // Unset before the first check, since a failing QCOMPARE returns at once and would leave
        // the variable set for later tests.
        qunsetenv("VEYRA_RUNNER_INHERITED");
        // Both sides have symbolic links resolved, -P for pwd and the canonical path here, so a
        // linked temporary directory still matches.
        QCOMPARE(pwd.standardOutput.trimmed(), QFileInfo(directory.path()).canonicalFilePath());
        const QStringList lines = environment.standardOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.contains(QStringLiteral("xray.location.asset=/opt/assets")));
        QVERIFY(lines.contains(QStringLiteral("VEYRA_RUNNER_INHERITED=inherited")));
    }

    void timeoutKillsTheProcess()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString pidFile = directory.filePath(QStringLiteral("pid"));
        ProcessOptions options;
        options.timeout = 300ms;
        bool timedOut = false;
        try {
            // exec keeps the shell's pid for sleep, so the pid in the file is that of the very
            // process the timeout must end.
            runShell(QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(pidFile), options);
        } catch (const ProcessTimeoutError &error) {
            timedOut = true;
            QVERIFY2(QString::fromUtf8(error.what()).endsWith(QStringLiteral(" timed out.")), error.what());
        }
        QVERIFY(timedOut);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t pid = file.readAll().trimmed().toInt();
        // toInt() gives 0 for unreadable text, and kill(0, 0) would address the test's own process
        // group.
        QVERIFY(pid > 0);
        // Signal 0 only probes. A killed but unreaped child would still be found and give 0.
        QCOMPARE(::kill(pid, 0), -1); // killed and reaped
    }

    void missingProgramFailsToStart()
    {
        QVERIFY_THROWS_EXCEPTION(ProcessStartError,
                                 runSync(runProcess(QStringLiteral("/nonexistent/orlivo-core"), {QStringLiteral("run")})));
    }
};

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_process_runner.moc"
