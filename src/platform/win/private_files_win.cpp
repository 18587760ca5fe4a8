#include "platform/private_files.h"

#include <QDir>
#include <QFileDevice>

namespace PrivateFiles {

// The local application data folder is already private to the user.
bool createFolder(const QString &path, QString *error)
{
    if (QDir().mkpath(path))
        return true;
    if (error)
        *error = QStringLiteral("cannot create the folder");
    return false;
}

bool restrictToOwner(QFileDevice &)
{
    return true;
}

} // namespace PrivateFiles
