#include "platform/process_runner.h"

#include "util/next_emission.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

// Turns several outcomes ("started" or "failed to start"; "finished", gone
// or out of time) into one signal a coroutine can await.
class _Settled : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void settled();
};

struct _ProcessDeleter
{
    void operator()(QProcess *process) const { releaseProcess(process); }
};

} // namespace

QProcessEnvironment environmentWith(const QMap<QString, QString> &added)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

QCoro::Task<bool> startProcess(QProcess *process)
{
    _Settled launch;
    QObject::connect(process, &QProcess::started, &launch, &_Settled::settled);
    QObject::connect(process, &QProcess::errorOccurred, &launch, [&launch](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Q_EMIT launch.settled();
    });
    process->start();
    // Starting is asynchronous; it ends in Running, or in NotRunning either
    // because the start failed or because the program already finished.
    if (process->state() == QProcess::Starting)
        co_await nextEmission(&launch, &_Settled::settled);
    co_return !(process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart);
}

QCoro::Task<bool> waitForProcessExit(QProcess *process, std::optional<std::chrono::milliseconds> limit)
{
    if (process->state() == QProcess::NotRunning)
        co_return true;
    QPointer<QProcess> guard(process);
    _Settled settled;
    QObject::connect(process, &QProcess::finished, &settled, &_Settled::settled);
    QObject::connect(process, &QObject::destroyed, &settled, &_Settled::settled);
    QTimer timer;
    if (limit) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &settled, &_Settled::settled);
        timer.start(*limit);
    }
    co_await nextEmission(&settled, &_Settled::settled);
    co_return !guard || guard->state() == QProcess::NotRunning;
}

int reportedExitCode(int exitCode, QProcess::ExitStatus status)
{
#ifdef Q_OS_UNIX
    // QProcess reports the signal number as the exit code of a crash.
    if (status == QProcess::CrashExit && exitCode > 0)
        return -exitCode;
#else
    Q_UNUSED(status);
#endif
    return exitCode;
}

void releaseProcess(QProcess *process)
{
    if (!process)
        return;
    process->disconnect();
    process->setParent(nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Deleting a running QProcess would block until it is reaped.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments, ProcessOptions options)
{
    std::unique_ptr<QProcess, _ProcessDeleter> process(new QProcess);
    process->setProgram(program);
    process->setArguments(arguments);
    if (!options.workingDirectory.isEmpty())
        process->setWorkingDirectory(options.workingDirectory);
    if (options.replacedEnvironment)
        process->setProcessEnvironment(*options.replacedEnvironment);
    else if (!options.environment.isEmpty())
        process->setProcessEnvironment(environmentWith(options.environment));
    if (options.prepare)
        options.prepare(*process);

    // QProcess drains both pipes into its buffers as data arrives, so a child
    // that fills one pipe never blocks while the other is being read.
    if (!co_await startProcess(process.get()))
        throw ProcessStartError(QStringLiteral("%1: %2").arg(program, process->errorString()).toStdString());

    if (!co_await waitForProcessExit(process.get(), options.timeout)) {
        process->kill();
        co_await waitForProcessExit(process.get(), std::chrono::seconds(1));
        throw ProcessTimeoutError(QStringLiteral("%1 %2 timed out.").arg(program, arguments.join(QLatin1Char(' '))).toStdString());
    }

    ProcessResult result;
    result.exitCode = reportedExitCode(process->exitCode(), process->exitStatus());
    auto decode = options.decodeOutput;
    if (!decode)
        decode = [](const QByteArray &bytes) { return QString::fromUtf8(bytes); };
    result.standardOutput = decode(process->readAllStandardOutput());
    result.standardError = decode(process->readAllStandardError());
    co_return result;
}

QString formatProcessResult(const ProcessResult &result)
{
    QStringList parts;
    const QString out = result.standardOutput.trimmed();
    const QString err = result.standardError.trimmed();
    if (!out.isEmpty())
        parts << QStringLiteral("[stdout] ") + out;
    if (!err.isEmpty())
        parts << QStringLiteral("[stderr] ") + err;
    if (parts.isEmpty())
        return {};
    return QLatin1Char('\n') + parts.join(QLatin1Char('\n'));
}

#include "process_runner.moc"
