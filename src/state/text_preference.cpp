/*
 * Loads and saves one text under m_key, with a time limit on each store access. A time-out or
 * storage error means no value on load and a dropped write on save; other exceptions reach the
 * awaiting caller.
 */
#include "state/text_preference.h"

#include "storage/key_value_store.h"
#include "storage/storage_error.h"
#include "util/timeout.h"

TextPreference::TextPreference(KeyValueStore &store, QString key, std::chrono::milliseconds limit)
    : m_store(store)
    , m_key(std::move(key))
    , m_limit(limit)
{
}

QCoro::Task<std::optional<QString>> TextPreference::load()
{
    try {
        std::optional<QString> stored = co_await withTimeout(m_store.read(m_key), m_limit);
        // Empty text counts as absent.
        if (stored && !stored->isEmpty())
            co_return stored;
    } catch (const TimeoutError &) {
    } catch (const StorageError &) {
    }
    co_return std::nullopt;
}

QCoro::Task<> TextPreference::save(QString value)
{
    try {
        co_await withTimeout(m_store.write(m_key, value), m_limit);
    } catch (const TimeoutError &) {
    } catch (const StorageError &) {
    }
}
