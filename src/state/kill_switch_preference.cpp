/*
 * Keeps the switch as the text "on" or "off" under one key, with a time limit on each store
 * access. Time-outs and storage errors are swallowed in both directions; other exceptions reach
 * the awaiting caller.
 */
#include "state/kill_switch_preference.h"

#include "storage/key_value_store.h"
#include "storage/storage_error.h"
#include "util/timeout.h"

KillSwitchPreference::KillSwitchPreference(KeyValueStore &store, std::chrono::milliseconds limit)
    : m_store(store)
    , m_limit(limit)
{
}

// As with the theme: a damaged profile costs only the choice, which falls
// back to off.
QCoro::Task<bool> KillSwitchPreference::load()
{
    try {
        const std::optional<QString> stored = co_await withTimeout(m_store.read(kKey), m_limit);
        // Surrounding spaces are ignored but case counts: " on " loads as true, "ON" as false.
        co_return stored && stored->trimmed() == u"on";
    } catch (const TimeoutError &) {
    } catch (const StorageError &) {
    }
    co_return false;
}

QCoro::Task<> KillSwitchPreference::save(bool on)
{
    try {
        co_await withTimeout(m_store.write(kKey, on ? QStringLiteral("on") : QStringLiteral("off")), m_limit);
    } catch (const TimeoutError &) {
    } catch (const StorageError &) {
    }
}
