#include "platform/folder_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString _systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

FolderLock::FolderLock(const QString &folder, int waitMs)
{
    // The folder itself is locked, so that no lock file appears beside the
    // state file; flock() works on a folder opened for reading.
    do {
        m_folder = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (m_folder < 0 && errno == EINTR);
    if (m_folder < 0) {
        m_error = _systemError("cannot open the folder");
        return;
    }

    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(m_folder, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        const int reason = errno;
        if (reason == EINTR)
            continue;
        if (reason == ENOLCK || reason == EOPNOTSUPP || reason == EINVAL) {
            // File systems without locks (some network shares): the cycle
            // still runs, queued within this process only.
            m_held = true;
            return;
        }
        if (reason != EWOULDBLOCK) {
            m_error = _systemError("cannot lock the folder");
            return;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("the folder stayed locked by another process for %1 ms").arg(waitMs);
            return;
        }
        QThread::msleep(5);
    }
}

FolderLock::~FolderLock()
{
    // Closing the descriptor releases the lock.
    if (m_folder >= 0)
        ::close(m_folder);
}

bool FolderLock::syncEntries()
{
    if (m_folder < 0)
        return false;
    if (::fsync(m_folder) == 0)
        return true;
    // Some file systems cannot sync a folder at all; there is nothing more to do.
    if (errno == EINVAL || errno == EROFS)
        return true;
    m_error = _systemError("cannot sync the folder");
    return false;
}
