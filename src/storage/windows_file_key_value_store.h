#pragma once

#include "storage/key_value_store.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class DataProtection;

// The key-value store over the protected state file: one compact JSON object
// whose members keep the order in which their keys were first written, each
// value "" or protected ("dpapi:" + Base64). Nothing is cached: every call
// reads the file, so several instances over one file see each other's changes.
// Writes replace the file atomically (a synced temporary file renamed over it,
// then the folder synced) and run one at a time per file: queued within the
// process, and holding the folder against other processes. The file itself is
// read and written on worker threads, so a hung file system never blocks the
// caller's thread. The name is historical; the format is the same everywhere.
class WindowsFileKeyValueStore : public KeyValueStore
{
public:
    explicit WindowsFileKeyValueStore(QString file);

    const QString &file() const { return m_file; }

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // The state file of this user: "Orlivo/Client/state.json" under the local
    // application data folder.
    static QString _defaultFile();

private:
    using Entries = std::vector<std::pair<QString, QString>>;

    static Entries _readAll(const QString &file, DataProtection &protection);
    static void _writeAll(const QString &file, const Entries &entries, DataProtection &protection);
    static QCoro::Task<> _update(QString file, QString key, std::optional<QString> value);
    static QCoro::Task<> _cycle(QString file, QString key, std::optional<QString> value);

    QString m_file;
};

// A new store over the default state file.
std::unique_ptr<KeyValueStore> defaultKeyValueStore();
