/*
 * Stands in for persistent storage in tests, with the entries in a vector that a test can fill or
 * look at directly. The coroutine calls pass the counters and the chosen failures before they
 * touch the vector, while value() and keys() go straight to it. A Gate owned by the test can hold
 * reads in between.
 */
#pragma once

#include "storage/key_value_store.h"
#include "storage/storage_error.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

// Opens once; everything waiting on it then goes on.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool open = false;
    void release()
    {
        // Set before the signal goes out, so a read that starts later sees the flag and does not
        // wait for a signal already gone.
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// An in-memory store that keeps first-written order and can be told to fail
// or to hold its reads until a gate opens.
class MemoryStore : public KeyValueStore
{
public:
    std::vector<std::pair<QString, QString>> entries;
    int reads = 0;
    int writes = 0;
    std::optional<StorageError::Kind> failReads;
    std::optional<StorageError::Kind> failWrites;
    Gate *readGate = nullptr;

    std::optional<QString> value(const QString &key) const
    {
        for (const auto &[name, stored] : entries) {
            if (name == key)
                return stored;
        }
        return std::nullopt;
    }
    QStringList keys() const
    {
        QStringList names;
        for (const auto &entry : entries)
            names << entry.first;
        return names;
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        if (readGate && !readGate->open)
            co_await qCoro(readGate, &Gate::opened);
        // Looked at only after the gate, so a failure chosen while a read is held still hits it.
        if (failReads)
            throw StorageError(*failReads, "read failed");
        co_return value(key);
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        ++writes;
        if (failWrites)
            throw StorageError(*failWrites, "write failed");
        for (auto &entry : entries) {
            if (entry.first == key) {
                // Replaced in place: writing a, b and a again leaves the order a, b.
                entry.second = value;
                co_return;
            }
        }
        entries.emplace_back(key, value);
    }

    QCoro::Task<> remove(QString key) override
    {
        ++writes;
        if (failWrites)
            throw StorageError(*failWrites, "write failed");
        std::erase_if(entries, [&](const auto &entry) { return entry.first == key; });
        co_return;
    }
};
