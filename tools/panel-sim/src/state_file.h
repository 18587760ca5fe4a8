#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Reading and atomically replacing the simulator's JSON state file.
namespace StateFile {

// True with *state empty when the file does not exist; false with a reason when
// it exists but cannot be read or is not a JSON object.
bool read(const QString &path, std::optional<QJsonObject> *state, QString *error);

// Writes through a temporary file and renames it, so that a crash never leaves
// a half-written state file behind. Readable by the owner only.
bool write(const QString &path, const QJsonObject &state, QString *error);

} // namespace StateFile
