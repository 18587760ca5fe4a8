#include "platform/private_files.h"

#include <QDir>
#include <QFileDevice>

namespace PrivateFiles {

// The local application data folder is already private to the user.
bool createFolder(const QString &path)
{
    return QDir().mkpath(path);
}

bool restrictToOwner(QFileDevice &)
{
    return true;
}

} // namespace PrivateFiles
