#include "storage/windows_file_key_value_store.h"

#include "platform/folder_lock.h"
#include "platform/private_files.h"
#include "storage/data_protection.h"
#include "storage/file_write_queue.h"
#include "storage/storage_error.h"
#include "storage/storage_worker.h"
#include "util/json_nesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

QString _folderOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}

std::string _describe(const QString &what, const QString &file, const QString &reason)
{
    return (what + QStringLiteral(" ") + QDir::toNativeSeparators(file) + QStringLiteral(": ") + reason).toStdString();
}

// A write killed between writing its temporary file and renaming it over the
// state file leaves "state.json.XXXXXX" behind (QSaveFile's name), a copy of
// the protected values. Called while holding the folder, when no other write
// can be under way, so every such file is a leftover.
void _removeLeftoverTemporaries(const QString &file)
{
    const QFileInfo target(file);
    const QRegularExpression leftover(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(target.fileName())));
    QDir folder = target.dir();
    const QStringList names = folder.entryList({target.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch())
            folder.remove(name);
    }
}

[[noreturn]] void _fail(const QString &what, const QString &file, const QString &reason)
{
    throw StorageError(StorageError::Kind::fileSystem, _describe(what, file, reason));
}

// How long a cycle waits while another process holds the folder; a cycle
// takes milliseconds, so only a hung process holds it that long.
constexpr int _kFolderWaitMs = 5000;

// Deeper than any value we write; see _readAll.
constexpr int _kMaxStateNesting = 64;

QString _environmentFolder(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}

} // namespace

WindowsFileKeyValueStore::WindowsFileKeyValueStore(QString file)
    : m_file(std::move(file))
{
}

QString WindowsFileKeyValueStore::_defaultFile()
{
    QString base = _environmentFolder("LOCALAPPDATA");
    if (base.isEmpty())
        base = _environmentFolder("APPDATA");
#ifdef Q_OS_WIN
    if (base.isEmpty())
        base = QDir::toNativeSeparators(QDir::currentPath());
    return base + QStringLiteral("\\Orlivo\\Client\\state.json");
#else
    if (base.isEmpty()) {
        // XDG: a relative XDG_DATA_HOME is invalid and ignored.
        const QString dataHome = _environmentFolder("XDG_DATA_HOME");
        base = QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/Orlivo/Client/state.json");
#endif
}

std::unique_ptr<KeyValueStore> defaultKeyValueStore()
{
    return std::make_unique<WindowsFileKeyValueStore>(WindowsFileKeyValueStore::_defaultFile());
}

QCoro::Task<std::optional<QString>> WindowsFileKeyValueStore::read(QString key)
{
    // The work holds copies only: this store may go while a read is stuck.
    return StorageWorker::run([file = m_file, key]() -> std::optional<QString> {
        DataProtection protection(_folderOf(file));
        try {
            const Entries entries = _readAll(file, protection);
            const auto found = std::find_if(entries.cbegin(), entries.cend(), [&](const auto &entry) { return entry.first == key; });
            if (found != entries.cend())
                return found->second;
        } catch (const StorageError &error) {
            // A file that exists but cannot be read right now reads as empty.
            if (error.kind() != StorageError::Kind::fileSystem)
                throw;
        }
        return std::nullopt;
    });
}

QCoro::Task<> WindowsFileKeyValueStore::write(QString key, QString value)
{
    return _update(m_file, std::move(key), std::move(value));
}

QCoro::Task<> WindowsFileKeyValueStore::remove(QString key)
{
    return _update(m_file, std::move(key), std::nullopt);
}

// Sets (or, without a value, removes) one key in a full read-modify-write
// cycle, holding the file's turn from before the read until after the write.
// Works on copies only, so the store may go away while it waits.
QCoro::Task<> WindowsFileKeyValueStore::_update(QString file, QString key, std::optional<QString> value)
{
    const FileWriteQueue::Turn turn = co_await FileWriteQueue::enter(file);
    QCoro::Task<> cycle = _cycle(file, key, value);
    co_await std::move(cycle);
}

// One read-modify-write cycle of the file on a worker.
QCoro::Task<> WindowsFileKeyValueStore::_cycle(QString file, QString key, std::optional<QString> value)
{
    return StorageWorker::run([file, key, value] {
        // Other processes (a second client, a tool) hold the folder for their
        // own cycle; within this process the write queue already serializes.
        const QString folder = _folderOf(file);
        QString folderError;
        if (!PrivateFiles::createFolder(folder, &folderError))
            _fail(QStringLiteral("cannot use the folder of the state file"), file, folderError);
        FolderLock lock(folder, _kFolderWaitMs);
        if (!lock.isHeld())
            _fail(QStringLiteral("cannot lock the folder of the state file"), file, lock.errorString());

        // The key is made while the folder is held, so two processes never
        // race to make it.
        DataProtection protection(folder);
        // Without protection every protected value would read as absent and the
        // rewrite would drop them all, while the new value could not be stored.
        if (!protection.available())
            throw StorageError(StorageError::Kind::platform, "data protection is not available");

        _removeLeftoverTemporaries(file);

        // An unreadable file fails the write instead of being replaced with only
        // the new entry.
        Entries entries = _readAll(file, protection);
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto &entry) { return entry.first == key; });
        if (value) {
            if (found != entries.end())
                found->second = *value;
            else
                entries.emplace_back(key, *value);
        } else if (found != entries.end()) {
            entries.erase(found);
        }
        _writeAll(file, entries, protection);
        // The rename is only durable once the folder's entry is on disk too.
        if (!lock.syncEntries())
            _fail(QStringLiteral("cannot sync the folder of the state file"), file, lock.errorString());
    });
}

WindowsFileKeyValueStore::Entries WindowsFileKeyValueStore::_readAll(const QString &file, DataProtection &protection)
{
    if (!QFileInfo::exists(file))
        return {};

    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        _fail(QStringLiteral("cannot open the state file"), file, input.errorString());
    const QByteArray bytes = input.readAll();
    if (input.error() != QFileDevice::NoError)
        _fail(QStringLiteral("cannot read the state file"), file, input.errorString());

    // Invalid JSON or UTF-8 (a damaged or half-written file) reads as empty;
    // the next write replaces it. So does nesting deeper than any value we
    // write could have: turning such a member into text would overflow the
    // stack, on every start, until the file was removed.
    const auto document = parseJsonLimitingNesting(bytes, _kMaxStateNesting);
    if (!document.is_object())
        return {};

    Entries entries;
    entries.reserve(document.size());
    for (const auto &[name, member] : document.items()) {
        const std::string stored = member.is_string() ? member.get<std::string>() : member.dump();
        if (std::optional<QString> plain = protection.unprotect(QString::fromStdString(stored)))
            entries.emplace_back(QString::fromStdString(name), std::move(*plain));
    }
    return entries;
}

void WindowsFileKeyValueStore::_writeAll(const QString &file, const Entries &entries, DataProtection &protection)
{
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto &[key, value] : entries) {
        const std::optional<QString> stored = protection.protect(value);
        if (!stored)
            throw StorageError(StorageError::Kind::platform, "a value could not be protected");
        document[key.toStdString()] = stored->toStdString();
    }
    const std::string text = document.dump();

    // Written beside the target and renamed over it, so a crash or a full disk
    // never leaves a half-written file behind.
    QSaveFile output(file);
    // Unbuffered: a write that fails when QFileDevice flushes its buffer (a
    // full disk) is not seen by QSaveFile, which then puts the cut-off file
    // in place of the whole one.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        _fail(QStringLiteral("cannot write the state file"), file, output.errorString());
    if (!PrivateFiles::restrictToOwner(output)) {
        output.cancelWriting();
        _fail(QStringLiteral("cannot restrict the state file"), file, QStringLiteral("chmod failed"));
    }
    if (output.write(text.data(), qint64(text.size())) != qint64(text.size()) || !output.commit())
        _fail(QStringLiteral("cannot write the state file"), file, output.errorString());
}
