#pragma once

#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QCoroTask>

#include <memory>

class QProcess;

// What the core controller needs from the operating system: the core's file
// name and work directory, hashing the executable, and finding and ending core
// processes. Failures are ProxyExceptions with the controller's codes.
namespace CoreProcess {

// "orlivo-core.exe" on Windows, "orlivo-core" elsewhere. Also the manifest's
// file key.
QString executableName();

// Where config.json lives and the core runs.
QString defaultWorkDirectory();

// The environment the core runs with: `coreVariables` (its asset folder) on
// top of what it needs from ours. On Linux only the search path, the locale,
// the home and time zone, and the core's own settings (ORLIVOCORE_*, XRAY_*,
// ORLIVO_CORE_*) pass: nothing else of the user's session reaches it. On
// Windows the whole environment, as a child normally gets it.
QProcessEnvironment coreEnvironment(const QMap<QString, QString> &coreVariables);

// Creates the work directory with missing parents; elsewhere than Windows it
// must belong to the current user and is made private to them. Throws
// std::runtime_error when that is not possible.
void prepareWorkDirectory(const QString &path);

// The core executable, held open from its hash check to its launch, so that
// what runs is the file that was hashed. On Windows the held file cannot be
// written, renamed or deleted; elsewhere the held file itself is run, whatever
// has been put at its path meanwhile.
class HeldExecutable
{
public:
    // "CORE_HASH_FAILED" when the file cannot be opened.
    explicit HeldExecutable(QString path);
    ~HeldExecutable();
    HeldExecutable(const HeldExecutable &) = delete;
    HeldExecutable &operator=(const HeldExecutable &) = delete;

    const QString &path() const { return _path; }
    qintptr nativeHandle() const { return _handle; }

private:
    QString _path;
    qintptr _handle = -1;
};

// Lower-case hexadecimal SHA-256 of the held file; "CORE_HASH_FAILED" when
// it cannot be computed.
QCoro::Task<QString> sha256File(std::shared_ptr<const HeldExecutable> file);

// Ids of this user's core processes whose command line contains
// `configPath` (an absolute path), in the order the system lists them;
// "CORE_STOP_FAILED" when they cannot be listed.
QCoro::Task<QList<qint64>> findOwnedCoreProcesses(QString configPath);

// Ends the process and its children forcibly. A process that is already gone
// is not a failure; anything else is "CORE_STOP_FAILED". For a process this
// client launched and has not reaped, whose id cannot have been reused.
QCoro::Task<> forceKillCoreProcess(qint64 pid);

// The same for a stray core found by findOwnedCoreProcesses(): on Linux the
// process is pinned (pidfd) and checked again to be such a core before it is
// ended, so an id reused since the listing never ends another process.
QCoro::Task<> endStrayCoreProcess(qint64 pid, QString configPath);

// Set up before the core is launched, so that a forced end reaches the
// processes it starts as well, and so that the core ends with the client
// however the client ends (a crash, a kill): on Windows through a job object
// that ends its processes when the client's last handle to it closes, on
// Linux through the parent-death signal. (Linux drops that signal when the
// executable carries file capabilities or set-user-ID; the next start's stray
// cleanup ends such a core then.) The process runs `core`, the held file;
// its program, arguments and environment must be set before this call.
void prepareCoreLaunch(QProcess &process, std::shared_ptr<const HeldExecutable> core);

} // namespace CoreProcess
