#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

bool _failed(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool createFolder(const QString &path, QString *error)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());

    // QDir::mkpath cannot set modes, so the missing folders are made one by one.
    QStringList missing;
    QString current = absolute;
    while (!QFileInfo::exists(current) && !QFileInfo(current).isSymLink()) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return _failed(error, QStringLiteral("cannot create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    }

    // A folder found in place may have been made by someone else, or be a
    // link to somewhere else: what we keep there must stay ours alone.
    const QByteArray native = QFile::encodeName(absolute);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return _failed(error, QStringLiteral("cannot inspect %1: %2").arg(absolute, QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(info.st_mode))
        return _failed(error, QStringLiteral("%1 is a link, not a folder").arg(absolute));
    if (!S_ISDIR(info.st_mode))
        return _failed(error, QStringLiteral("%1 is not a folder").arg(absolute));
    if (info.st_uid != ::geteuid())
        return _failed(error, QStringLiteral("%1 belongs to another user").arg(absolute));
    if ((info.st_mode & 07777) != S_IRWXU && ::chmod(native.constData(), S_IRWXU) != 0)
        return _failed(error, QStringLiteral("cannot restrict %1: %2").arg(absolute, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

bool restrictToOwner(QFileDevice &file)
{
    const int handle = file.handle();
    return handle >= 0 && ::fchmod(handle, S_IRUSR | S_IWUSR) == 0;
}

} // namespace PrivateFiles
