#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

class KeyValueStore;

// One on/off setting in the state file, kept as "true" or "false" under its
// key, the way the theme is kept. A slow, unreadable or unprotectable store
// never blocks: loading falls back to the default, saving gives up quietly.
class SwitchPreference
{
public:
    SwitchPreference(KeyValueStore &store, QString key, bool fallback,
                     std::chrono::milliseconds limit = std::chrono::seconds(2));

    const QString &key() const { return m_key; }
    QCoro::Task<bool> load();
    QCoro::Task<> save(bool on);

private:
    KeyValueStore &m_store;
    const QString m_key;
    const bool m_fallback;
    const std::chrono::milliseconds m_limit;
};
