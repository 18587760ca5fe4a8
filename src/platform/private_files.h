#pragma once

#include <QString>

class QFileDevice;

// Files that hold the user's secrets are kept out of other users' reach:
// on Linux new folders get mode 0700 and the files 0600. Windows keeps its
// per-user profile permissions, so there these only create and pass.
namespace PrivateFiles {

// Creates `path` with every missing ancestor, or checks the existing one: on
// Linux it must be a folder of this user, not a link, and is set back to 0700
// when its mode differs. False with `error` (when given) saying why.
bool createFolder(const QString &path, QString *error = nullptr);
// Restricts an open, newly created file to its owner. False when that fails.
bool restrictToOwner(QFileDevice &file);

} // namespace PrivateFiles
