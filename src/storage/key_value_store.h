#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// Asynchronous text values under text keys. Implementations report failures
// with StorageError (see storage_error.h).
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;

    // The value, or nothing when the key is absent or its value cannot be read back.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an absent key is no error.
    virtual QCoro::Task<> remove(QString key) = 0;
};
