#pragma once

#include <QString>

// Holds the folder of the state file for one read-modify-write cycle against
// other processes (the client started twice, a helper tool): within this
// process the cycles already queue per file, but two processes would otherwise
// read the same old content and the second rename would drop the first one's
// key. Taken and released on the same thread (a Windows mutex is owned by it).
class FolderLock
{
public:
    // Waits at most `waitMs` for the folder, which must exist; isHeld() tells
    // whether it got it.
    FolderLock(const QString &folder, int waitMs);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool isHeld() const { return m_held; }
    QString errorString() const { return m_error; }

    // Makes a rename inside the folder survive a power cut: on Linux a rename
    // is only durable once the folder itself has been synced. False with
    // errorString() when the system reports an I/O error.
    bool syncEntries();

private:
    bool m_held = false;
    QString m_error;
#ifdef Q_OS_WIN
    void *m_mutex = nullptr;
#else
    int m_folder = -1;
#endif
};
