#include "platform/core_process.h"

#include "platform/process_runner.h"
#include "platform/windows_command_text.h"
#include "services/core_diagnostics.h"
#include "services/proxy_controller.h"

#include <QDebug>
#include <QDir>
#include <QProcess>

#include <qt_windows.h>

#include <memory>

namespace CoreProcess {

namespace {

const QString _stopFailedCode = QStringLiteral("CORE_STOP_FAILED");
const QString _stopFailedMessage = QStringLiteral("Windows Orlivo-Core close failed");

// One job for every core this process launches. Its handle is never closed:
// when the process ends, however it ends, Windows closes it and ends every
// process in the job, so no core outlives the client.
HANDLE _coreJob()
{
    static const HANDLE job = [] {
        HANDLE handle = ::CreateJobObjectW(nullptr, nullptr);
        if (!handle)
            return HANDLE(nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(handle, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            ::CloseHandle(handle);
            return HANDLE(nullptr);
        }
        return handle;
    }();
    return job;
}

QString _windowsFolder()
{
    return WindowsCommandText::windowsFolder(qEnvironmentVariable("SystemRoot"));
}

// Console tools write in the console's code page (936 on a Chinese
// Windows), not UTF-8.
QString _consoleText(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}

// System tools get three seconds; every failure is a failed close.
QCoro::Task<ProcessResult> _runWindowsProcessCommand(QString executable, QStringList arguments)
{
    ProcessOptions options;
    options.timeout = std::chrono::seconds(3);
    options.decodeOutput = _consoleText;
    try {
        co_return co_await runProcess(executable, arguments, options);
    } catch (const ProcessTimeoutError &) {
        throw ProxyException(_stopFailedCode, _stopFailedMessage,
                             executable + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" timed out."));
    } catch (const ProxyException &) {
        throw;
    } catch (const std::exception &error) {
        throw ProxyException(_stopFailedCode, _stopFailedMessage, QString::fromUtf8(error.what()));
    }
}

} // namespace

QString executableName()
{
    return QStringLiteral("orlivo-core.exe");
}

QProcessEnvironment coreEnvironment(const QMap<QString, QString> &coreVariables)
{
    return environmentWith(coreVariables);
}

QString defaultWorkDirectory()
{
    QString base = qEnvironmentVariable("APPDATA");
    if (base.trimmed().isEmpty())
        base = QDir::tempPath();
    return QDir::toNativeSeparators(QDir::cleanPath(base + QStringLiteral("/Orlivo/core")));
}

void prepareWorkDirectory(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error(QStringLiteral("VeyraVPN cannot create the core work directory %1").arg(path).toStdString());
}

HeldExecutable::HeldExecutable(QString path)
    : _path(std::move(path))
{
    // Others may read and run it, nobody may write, rename or delete it while
    // it is held.
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(_path).utf16()), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw ProxyException(QStringLiteral("CORE_HASH_FAILED"), QStringLiteral("Windows Orlivo-Core 校验失败"),
                             QStringLiteral("cannot open %1 (error %2)").arg(_path).arg(::GetLastError()));
    }
    _handle = reinterpret_cast<qintptr>(file);
}

HeldExecutable::~HeldExecutable()
{
    if (_handle != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(_handle));
}

QCoro::Task<QString> sha256File(std::shared_ptr<const HeldExecutable> file)
{
    // certutil runs without a time-out: hashing a large file may take a while.
    ProcessOptions options;
    options.decodeOutput = _consoleText;
    const ProcessResult result = co_await runProcess(
        WindowsCommandText::systemExecutable(_windowsFolder(), QStringLiteral("certutil.exe")),
        WindowsCommandText::certutilHashArguments(QDir::toNativeSeparators(file->path())), options);
    const QString message = QStringLiteral("Windows Orlivo-Core 校验失败");
    if (result.exitCode != 0)
        throw ProxyException(QStringLiteral("CORE_HASH_FAILED"), message, formatProcessResult(result));
    const auto hash = WindowsCommandText::parseCertutilSha256(result.standardOutput, result.standardError);
    if (!hash)
        throw ProxyException(QStringLiteral("CORE_HASH_FAILED"), message, QStringLiteral("certutil did not return a SHA256 hash."));
    co_return *hash;
}

QCoro::Task<QList<qint64>> findOwnedCoreProcesses(QString configPath)
{
    if (configPath.isEmpty())
        co_return QList<qint64>{};
    const QString script = WindowsCommandText::ownedCoreProcessScript(configPath, executableName());
    const ProcessResult result = co_await _runWindowsProcessCommand(WindowsCommandText::powerShellExecutable(_windowsFolder()),
                                                                    WindowsCommandText::powerShellArguments(script));
    if (result.exitCode != 0)
        throw ProxyException(_stopFailedCode, _stopFailedMessage,
                             CoreDiagnostics::withWindowsCleanupHint(formatProcessResult(result)));
    co_return WindowsCommandText::parseProcessIds(result.standardOutput);
}

QCoro::Task<> forceKillCoreProcess(qint64 pid)
{
    const ProcessResult result = co_await _runWindowsProcessCommand(
        WindowsCommandText::systemExecutable(_windowsFolder(), QStringLiteral("taskkill.exe")),
        WindowsCommandText::taskKillArguments(pid));
    if (result.exitCode == 0 || WindowsCommandText::isTaskKillNoProcess(result.exitCode, result.standardOutput, result.standardError))
        co_return;
    throw ProxyException(_stopFailedCode, _stopFailedMessage, CoreDiagnostics::withWindowsCleanupHint(formatProcessResult(result)));
}

QCoro::Task<> endStrayCoreProcess(qint64 pid, QString configPath)
{
    Q_UNUSED(configPath);
    co_await forceKillCoreProcess(pid);
}

void prepareCoreLaunch(QProcess &process, std::shared_ptr<const HeldExecutable> core)
{
    // The core is created suspended, joins the job and only then runs, so it
    // never runs unguarded. (taskkill /T follows its process tree as well.)
    auto launched = std::make_shared<PROCESS_INFORMATION *>(nullptr);
    // The modifier keeps the file held (unchangeable) until the core has
    // started from it, and as long as the process object lives.
    process.setCreateProcessArgumentsModifier([launched, core](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= CREATE_SUSPENDED;
        *launched = arguments->processInformation; // filled in by CreateProcess
    });
    QObject::connect(&process, &QProcess::started, &process, [launched] {
        const PROCESS_INFORMATION *info = *launched;
        if (!info || !info->hThread)
            return;
        const HANDLE job = _coreJob();
        if (!job || !::AssignProcessToJobObject(job, info->hProcess))
            qWarning("VeyraVPN cannot tie Orlivo-Core to the client's life (error %lu)", ::GetLastError());
        ::ResumeThread(info->hThread);
    });
}

} // namespace CoreProcess
