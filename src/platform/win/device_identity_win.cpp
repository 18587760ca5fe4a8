/*
 * Derives a hardware identifier from the MachineGuid registry value, read by running reg.exe and
 * parsing what it prints. hardwareId() awaits that query and hands its result, present or not, to
 * DeviceIdParsing::tagged() with the tag "win". A query that cannot start, runs past its limit or
 * exits with an error yields an empty optional instead of an exception.
 */
#include "platform/device_identity.h"

#include "platform/device_id_parsing.h"
#include "platform/process_runner.h"

#include <QDir>

#include <chrono>

namespace {

constexpr std::chrono::seconds _regLimit{3};

// System tools are started by absolute path under the Windows folder.
QString _regExecutable()
{
    QString windows = qEnvironmentVariable("SystemRoot");
    if (windows.isEmpty())
        windows = QStringLiteral("C:\\Windows");
    return QDir::toNativeSeparators(windows + QStringLiteral("\\System32\\reg.exe"));
}

QCoro::Task<std::optional<QString>> _windowsMachineGuid()
{
    ProcessOptions options;
    options.timeout = _regLimit;
    options.decodeOutput = [](const QByteArray &bytes) { return QString::fromLocal8Bit(bytes); };
    // With the null device as its input, reg.exe meets the end of input at once and cannot sit
    // waiting for an answer.
    options.prepare = [](QProcess &process) { process.setStandardInputFile(QProcess::nullDevice()); };
    // Built outside the co_await: GCC 12 cannot keep QStringLiteral
    // temporaries of a coroutine's co_await expression.
    const QStringList arguments{QStringLiteral("query"), QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Cryptography"),
                                QStringLiteral("/v"), QStringLiteral("MachineGuid")};
    // Stays empty when either exception below is swallowed, so one test covers a failed start, a
    // time-out and a non-zero exit code. Other exceptions still reach the caller.
    std::optional<ProcessResult> result;
    try {
        result = co_await runProcess(_regExecutable(), arguments, options);
    } catch (const ProcessStartError &) {
    } catch (const ProcessTimeoutError &) {
    }
    if (!result || result->exitCode != 0)
        co_return std::nullopt;
    co_return DeviceIdParsing::machineGuidFromRegOutput(result->standardOutput);
}

} // namespace

namespace DeviceIdentity {

QCoro::Task<std::optional<QString>> hardwareId()
{
    co_return DeviceIdParsing::tagged(QStringLiteral("win"), co_await _windowsMachineGuid());
}

} // namespace DeviceIdentity
