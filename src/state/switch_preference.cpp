#include "state/switch_preference.h"

#include "storage/key_value_store.h"
#include "storage/storage_error.h"
#include "util/timeout.h"

SwitchPreference::SwitchPreference(KeyValueStore &store, QString key, bool fallback, std::chrono::milliseconds limit)
    : m_store(store)
    , m_key(std::move(key))
    , m_fallback(fallback)
    , m_limit(limit)
{
}

// As with the theme: time-outs and storage failures only cost the setting;
// anything else is a programming error and passes through.
QCoro::Task<bool> SwitchPreference::load()
{
    try {
        const std::optional<QString> stored = co_await withTimeout(m_store.read(m_key), m_limit);
        if (stored == QLatin1String("true"))
            co_return true;
        if (stored == QLatin1String("false"))
            co_return false;
    } catch (const TimeoutError &) {
    } catch (const StorageError &) {
    }
    co_return m_fallback;
}

QCoro::Task<> SwitchPreference::save(bool on)
{
    try {
        co_await withTimeout(m_store.write(m_key, on ? QStringLiteral("true") : QStringLiteral("false")), m_limit);
    } catch (const TimeoutError &) {
    } catch (const StorageError &) {
    }
}
