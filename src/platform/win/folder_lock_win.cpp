#include "platform/folder_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace {

// One mutex per folder in this logon session. Mutex names may not hold "\",
// so the folder's path is hashed; Windows paths are compared without case.
std::wstring _mutexName(const QString &folder)
{
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())).toLower();
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return (QStringLiteral("Local\\VeyraVPN.folder.") + QString::fromLatin1(digest)).toStdWString();
}

QString _systemError(const char *what)
{
    return QStringLiteral("%1 (Windows error %2)").arg(QLatin1String(what)).arg(::GetLastError());
}

} // namespace

FolderLock::FolderLock(const QString &folder, int waitMs)
{
    const std::wstring name = _mutexName(folder);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) {
        m_error = _systemError("cannot create the folder's mutex");
        return;
    }
    m_mutex = mutex;
    switch (::WaitForSingleObject(mutex, waitMs < 0 ? INFINITE : DWORD(waitMs))) {
    case WAIT_OBJECT_0:
    // The previous holder ended without releasing it (a crash): the file is
    // whole all the same, since every write replaces it by a rename.
    case WAIT_ABANDONED:
        m_held = true;
        break;
    case WAIT_TIMEOUT:
        m_error = QStringLiteral("the folder stayed locked by another process for %1 ms").arg(waitMs);
        break;
    default:
        m_error = _systemError("cannot wait for the folder's mutex");
        break;
    }
}

FolderLock::~FolderLock()
{
    if (!m_mutex)
        return;
    if (m_held)
        ::ReleaseMutex(static_cast<HANDLE>(m_mutex));
    ::CloseHandle(static_cast<HANDLE>(m_mutex));
}

bool FolderLock::syncEntries()
{
    // Windows has no call to sync a folder; NTFS journals the rename itself.
    return m_held;
}
