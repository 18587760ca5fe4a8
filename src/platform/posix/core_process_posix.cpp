#include "platform/core_process.h"

#include "services/proxy_controller.h"

#include <QCryptographicHash>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#include <sys/types.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace CoreProcess {

namespace {

const QString _stopFailedMessage = QStringLiteral("Windows Orlivo-Core close failed");

ProxyException _stopFailed(const QString &detail)
{
    return ProxyException(QStringLiteral("CORE_STOP_FAILED"), _stopFailedMessage, detail);
}

QString _errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray _readProcFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The real user id from /proc/<pid>/status ("Uid: real effective saved fs").
// The owner of /proc/<pid> is not used: it turns to root for processes that
// gained capabilities, as a core allowed to create TUN interfaces does.
std::optional<uid_t> _realUid(qint64 pid)
{
    const QList<QByteArray> lines = _readProcFile(pid, "status").split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint uid = fields.value(0).toUInt(&ok);
        if (ok)
            return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

// A core run from its held file has a number for its name (the kernel names
// it after the descriptor), so the program in its command line counts too.
bool _isCoreProcess(qint64 pid, const QByteArray &commandLine)
{
    const QByteArray name = executableName().toUtf8();
    if (_readProcFile(pid, "comm").trimmed() == name)
        return true;
    const QByteArray program = commandLine.left(commandLine.indexOf('\0'));
    return program == name || program.endsWith('/' + name);
}

// A process of the user `self` running the core with `needle` (the config
// path) in its command line. A process may end at any point while it is read;
// it then does not count.
bool _isOwnedCore(qint64 pid, const QByteArray &needle, uid_t self)
{
    if (_realUid(pid) != self)
        return false;
    QByteArray commandLine = _readProcFile(pid, "cmdline");
    if (!_isCoreProcess(pid, commandLine))
        return false;
    commandLine.replace('\0', ' ');
    return commandLine.contains(needle);
}

struct _Digest
{
    QString hex;
    int error = 0; // errno of a failed read
};

_Digest _hashDescriptor(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t read = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return _Digest{{}, errno};
        if (read == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), read));
        offset += read;
    }
    return _Digest{QString::fromLatin1(hash.result().toHex()), 0};
}

QCoro::Task<QString> _awaitDigest(QFuture<_Digest> future, QString path)
{
    const _Digest digest = co_await future;
    if (digest.error != 0) {
        throw ProxyException(QStringLiteral("CORE_HASH_FAILED"), QStringLiteral("Windows Orlivo-Core 校验失败"),
                             QStringLiteral("cannot read %1: %2").arg(path, _errnoText(digest.error)));
    }
    co_return digest.hex;
}

// What the child runs, prepared in the parent: between fork and exec only
// async-signal-safe calls are allowed, so nothing is allocated there.
struct CoreExec
{
    std::shared_ptr<const HeldExecutable> core;
    std::vector<QByteArray> text;
    std::vector<char *> arguments;
    std::vector<char *> environment; // empty: the parent's
};

std::shared_ptr<CoreExec> _coreExec(const QProcess &process, std::shared_ptr<const HeldExecutable> core)
{
    auto exec = std::make_shared<CoreExec>();
    exec->core = std::move(core);
    const QStringList environment = process.processEnvironment().toStringList();
    exec->text.reserve(1 + process.arguments().size() + environment.size());
    // argv[0] is the core's path, as it would be for a launch by path.
    exec->text.push_back(QFile::encodeName(process.program()));
    for (const QString &argument : process.arguments())
        exec->text.push_back(argument.toLocal8Bit());
    const std::size_t argumentCount = exec->text.size();
    for (const QString &entry : environment)
        exec->text.push_back(entry.toLocal8Bit());
    for (std::size_t i = 0; i < exec->text.size(); ++i)
        (i < argumentCount ? exec->arguments : exec->environment).push_back(exec->text[i].data());
    exec->arguments.push_back(nullptr);
    if (!exec->environment.empty())
        exec->environment.push_back(nullptr);
    return exec;
}

} // namespace

QString executableName()
{
    return QStringLiteral("orlivo-core");
}

// The session's runtime folder when it is usable: absolute, a folder of this
// user that nobody else may enter (another user may have made it first).
std::optional<QString> _runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR").trimmed();
    if (runtime.isEmpty() || QDir::isRelativePath(runtime))
        return std::nullopt;
    struct stat info {};
    if (::lstat(QFile::encodeName(runtime).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return std::nullopt;
    return runtime;
}

QString defaultWorkDirectory()
{
    const QString appData = qEnvironmentVariable("APPDATA").trimmed();
    QString base = appData;
    // config.json holds the user's id: it lives in memory-backed runtime
    // storage when there is one, else in the user's own state folder.
    if (base.isEmpty())
        base = _runtimeDirectory().value_or(QString());
    if (base.isEmpty()) {
        base = qEnvironmentVariable("XDG_STATE_HOME").trimmed();
        // Relative values are invalid by the XDG rules and are ignored.
        if (base.isEmpty() || QDir::isRelativePath(base))
            base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(base + QStringLiteral("/Orlivo/core"));
}

QProcessEnvironment coreEnvironment(const QMap<QString, QString> &coreVariables)
{
    const QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment environment;
    for (const QString &name : session.keys()) {
        const bool passes = name == u"PATH" || name == u"HOME" || name == u"TZ" || name == u"LANG" || name == u"LANGUAGE"
            || name.startsWith(u"LC_") || name.startsWith(u"ORLIVOCORE_") || name.startsWith(u"XRAY_")
            || name.startsWith(u"ORLIVO_CORE_")
            // Sanitizer settings of instrumented development builds of the stand-in.
            || name.endsWith(u"SAN_OPTIONS");
        if (passes)
            environment.insert(name, session.value(name));
    }
    if (!environment.contains(QStringLiteral("PATH")))
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    for (auto it = coreVariables.cbegin(); it != coreVariables.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

void prepareWorkDirectory(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error(QStringLiteral("VeyraVPN cannot create the core work directory %1").arg(path).toStdString());
    // The directory holds the user's id in config.json, and whatever runs with
    // that file in its command line is ended by the cleanup: only its owner
    // may write there.
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw std::runtime_error(
            QStringLiteral("VeyraVPN core work directory %1 is not a directory of the current user").arg(path).toStdString());
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw std::runtime_error(QStringLiteral("VeyraVPN cannot restrict the core work directory %1: %2")
                                     .arg(path, _errnoText(errno))
                                     .toStdString());
}

HeldExecutable::HeldExecutable(QString path)
    : _path(std::move(path))
{
    const int fd = ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw ProxyException(QStringLiteral("CORE_HASH_FAILED"), QStringLiteral("Windows Orlivo-Core 校验失败"),
                             QStringLiteral("cannot read %1: %2").arg(_path, _errnoText(errno)));
    }
    _handle = fd;
}

HeldExecutable::~HeldExecutable()
{
    if (_handle >= 0)
        ::close(static_cast<int>(_handle));
}

QCoro::Task<QString> sha256File(std::shared_ptr<const HeldExecutable> file)
{
    // Reading and hashing tens of megabytes takes long enough to stall the
    // window: on a pool thread, through the held descriptor, which the task
    // keeps open.
    const int fd = static_cast<int>(file->nativeHandle());
    QFuture<_Digest> digest = QtConcurrent::run([file, fd] { return _hashDescriptor(fd); });
    return _awaitDigest(std::move(digest), file->path());
}

QCoro::Task<QList<qint64>> findOwnedCoreProcesses(QString configPath)
{
    QList<qint64> ids;
    if (configPath.isEmpty())
        co_return ids;
    const QByteArray needle = QFile::encodeName(configPath);
    const uid_t self = ::getuid();
    const QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        throw _stopFailed(QStringLiteral("/proc is not available to list core processes"));

    QList<qint64> candidates;
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok, 10);
        if (ok && pid > 0)
            candidates << pid;
    }
    std::sort(candidates.begin(), candidates.end());

    for (const qint64 pid : std::as_const(candidates)) {
        if (pid != ::getpid() && _isOwnedCore(pid, needle, self))
            ids << pid;
    }
    co_return ids;
}

QCoro::Task<> forceKillCoreProcess(qint64 pid)
{
    if (pid <= 0)
        co_return;
    const pid_t target = static_cast<pid_t>(pid);
    const pid_t group = ::getpgid(target);
    if (group < 0) {
        if (errno == ESRCH)
            co_return; // already gone
        throw _stopFailed(QStringLiteral("getpgid %1: %2").arg(pid).arg(_errnoText(errno)));
    }
    // A core leading a group of its own (the controller launches it that way)
    // is ended with every process it started. Never our own group.
    const bool wholeGroup = group == target && group != ::getpgrp();
    if (::kill(wholeGroup ? -group : target, SIGKILL) != 0) {
        const int error = errno;
        if (error == ESRCH)
            co_return; // already gone
        throw _stopFailed(QStringLiteral("kill -KILL %1%2: %3").arg(wholeGroup ? QStringLiteral("-") : QString()).arg(pid).arg(_errnoText(error)));
    }
    co_return;
}

QCoro::Task<> endStrayCoreProcess(qint64 pid, QString configPath)
{
    if (pid <= 0)
        co_return;
    const pid_t target = static_cast<pid_t>(pid);
    // Pinned first, checked second: if the pinned process is still alive after
    // the check, what was read under /proc/<pid> was that process.
    const int pinned = ::pidfd_open(target, 0);
    if (pinned < 0) {
        if (errno == ESRCH)
            co_return; // already gone
        throw _stopFailed(QStringLiteral("pidfd_open %1: %2").arg(pid).arg(_errnoText(errno)));
    }
    const auto closePinned = qScopeGuard([pinned] { ::close(pinned); });
    const bool ours = _isOwnedCore(pid, QFile::encodeName(configPath), ::getuid());
    const bool leadsGroup = ::getpgid(target) == target && target != ::getpgrp();
    if (!ours || ::pidfd_send_signal(pinned, 0, nullptr, 0) != 0)
        co_return; // gone, or another process has the id now
    if (::pidfd_send_signal(pinned, SIGKILL, nullptr, 0) != 0 && errno != ESRCH)
        throw _stopFailed(QStringLiteral("pidfd_send_signal KILL %1: %2").arg(pid).arg(_errnoText(errno)));
    // What the core started shares its group, which keeps the id taken while
    // any member lives.
    if (leadsGroup && ::kill(-target, SIGKILL) != 0 && errno != ESRCH)
        throw _stopFailed(QStringLiteral("kill -KILL -%1: %2").arg(pid).arg(_errnoText(errno)));
}

void prepareCoreLaunch(QProcess &process, std::shared_ptr<const HeldExecutable> core)
{
    const pid_t client = ::getpid();
    const std::shared_ptr<const CoreExec> exec = _coreExec(process, std::move(core));
    // Runs in the child between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([client, exec] {
        ::setpgid(0, 0);
#ifdef Q_OS_LINUX
        // The core dies with the client, however the client ends (a crash, a
        // SIGKILL). A client that died before this took effect has left the
        // child to another parent: then the core must not start at all.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != client)
            ::_exit(127);
#endif
        // The held file is run, never the path again.
        ::fexecve(static_cast<int>(exec->core->nativeHandle()), exec->arguments.data(),
                  exec->environment.empty() ? environ : exec->environment.data());
        static const char failure[] = "VeyraVPN could not run the verified Orlivo-Core file\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, failure, sizeof failure - 1);
        ::_exit(127);
    });
}

} // namespace CoreProcess
