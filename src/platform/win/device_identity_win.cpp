#include "platform/device_identity.h"

#include "platform/device_id_parsing.h"

#include <QCoroProcess>
#include <QDir>
#include <QProcess>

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
    QProcess process;
    process.setProgram(_regExecutable());
    process.setArguments({QStringLiteral("query"), QStringLiteral("HKLM\\SOFTWARE\\Microsoft\\Cryptography"),
                          QStringLiteral("/v"), QStringLiteral("MachineGuid")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);

    const auto started = std::chrono::steady_clock::now();
    if (!co_await qCoro(process).start(QIODevice::ReadOnly, _regLimit))
        co_return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_regLimit - (std::chrono::steady_clock::now() - started));
    if (left.count() <= 0 || !co_await qCoro(process).waitForFinished(left)) {
        process.kill();
        co_await qCoro(process).waitForFinished(std::chrono::milliseconds(1000));
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return DeviceIdParsing::machineGuidFromRegOutput(QString::fromLocal8Bit(process.readAllStandardOutput()));
}

} // namespace

namespace DeviceIdentity {

QCoro::Task<std::optional<QString>> hardwareId()
{
    co_return DeviceIdParsing::tagged(QStringLiteral("win"), co_await _windowsMachineGuid());
}

} // namespace DeviceIdentity
