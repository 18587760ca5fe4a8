/*
 * Loads the simulator's state from a JSON file and replaces that file as a whole. Both functions
 * report failure by returning false with a reason in *error, which they leave untouched on
 * success.
 */
#include "state_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace StateFile {

bool read(const QString &path, std::optional<QJsonObject> *state, QString *error)
{
    // Cleared first, so that a missing file or a failed read never leaves an earlier state in the
    // caller's variable.
    state->reset();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1 is not valid JSON: %2 at offset %3")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("%1 does not hold a JSON object").arg(path);
        return false;
    }
    *state = document.object();
    return true;
}

bool write(const QString &path, const QJsonObject &state, QString *error)
{
    const QFileInfo info(path);
    // mkpath() also succeeds when the folder already exists, so only a real failure stops the
    // write.
    if (!QDir().mkpath(info.absolutePath())) {
        *error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // Restricts the temporary file before any content goes into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(state).toJson(QJsonDocument::Indented));
    // QSaveFile remembers a failed write() and makes commit() fail too, so this one check covers
    // both. The previous state file then stays in place.
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace StateFile
