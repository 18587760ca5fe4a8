#include "theme/theme_preferences.h"

#include "storage/key_value_store.h"
#include "storage/storage_error.h"
#include "util/timeout.h"

ThemePreferences::ThemePreferences(KeyValueStore &store, std::chrono::milliseconds limit)
    : m_store(store)
    , m_limit(limit)
{
}

// Time-outs and storage failures (file system, data protection) are expected on
// a damaged profile and only cost the user their theme choice; anything else is
// a programming error and passes through.
QCoro::Task<AppThemeId> ThemePreferences::load()
{
    try {
        const std::optional<QString> stored = co_await withTimeout(m_store.read(kKey), m_limit);
        co_return stored ? AppThemeIds::parse(*stored) : AppThemeId::orlivo;
    } catch (const TimeoutError &) {
    } catch (const StorageError &) {
    }
    co_return AppThemeId::orlivo;
}

QCoro::Task<> ThemePreferences::save(AppThemeId themeId)
{
    try {
        co_await withTimeout(m_store.write(kKey, AppThemeIds::storedId(themeId)), m_limit);
    } catch (const TimeoutError &) {
    } catch (const StorageError &) {
    }
}
