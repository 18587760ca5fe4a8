#include "platform/private_files.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace PrivateFiles {

bool createFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;

    // QDir::mkpath cannot set modes, so the missing folders are made one by one.
    QStringList missing;
    QString current = absolute;
    while (!QFileInfo::exists(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString &folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder, ownerOnly) && !QFileInfo(folder).isDir())
            return false;
    }
    return QFileInfo(absolute).isDir();
}

bool restrictToOwner(QFileDevice &file)
{
    const int handle = file.handle();
    return handle >= 0 && ::fchmod(handle, S_IRUSR | S_IWUSR) == 0;
}

} // namespace PrivateFiles
