#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

// What a finished child process left behind.
struct ProcessResult
{
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

struct ProcessOptions
{
    QString workingDirectory; // empty: the parent's
    QMap<QString, QString> environment; // added to the parent's environment
    // When set, the whole environment instead (`environment` is then unused).
    std::optional<QProcessEnvironment> replacedEnvironment;
    std::optional<std::chrono::milliseconds> timeout; // absent: wait as long as it runs
    // How the outputs are read: UTF-8 (malformed bytes replaced) unless given.
    // Windows console tools write in the console's code page instead.
    std::function<QString(const QByteArray &)> decodeOutput;
    // Called on the process once its program, arguments and environment are
    // set, just before it starts.
    std::function<void(QProcess &)> prepare;
};

// The program could not be started at all.
class ProcessStartError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The program ran past its time-out and was killed.
class ProcessTimeoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs a program (never through a shell) and collects its exit code and both
// outputs as text (see ProcessOptions::decodeOutput). Throws ProcessStartError or,
// past `options.timeout`, kills it and throws ProcessTimeoutError.
QCoro::Task<ProcessResult> runProcess(QString program, QStringList arguments, ProcessOptions options = {});

// "" when both outputs are blank, else a line break and "[stdout] …" and/or
// "[stderr] …" lines with the trimmed outputs.
QString formatProcessResult(const ProcessResult &result);

// The parent's environment with `added` set on top.
QProcessEnvironment environmentWith(const QMap<QString, QString> &added);

// Starts `process` (program, arguments etc. already set) and waits until it
// runs; false when it could not be started (errorString() says why).
QCoro::Task<bool> startProcess(QProcess *process);

// Waits until `process` has finished, at most `limit` when given; true when it
// has finished. Must not be used on a process that may be deleted meanwhile.
QCoro::Task<bool> waitForProcessExit(QProcess *process, std::optional<std::chrono::milliseconds> limit);

// The exit code as reported to the user: a process ended by a signal reports
// the negated signal number, as POSIX shells and runtimes do.
int reportedExitCode(int exitCode, QProcess::ExitStatus status);

// Gives up a process object without blocking: a running process is killed and
// the object deletes itself once the process has been reaped.
void releaseProcess(QProcess *process);
