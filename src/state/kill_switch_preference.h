#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>

class KeyValueStore;

// The user's 断线保护 (kill switch) choice, kept in the state file beside the
// theme: "on" or "off", off when absent or unreadable.
class KillSwitchPreference
{
public:
    static inline const QString kKey = QStringLiteral("kill_switch");

    explicit KillSwitchPreference(KeyValueStore &store, std::chrono::milliseconds limit = std::chrono::seconds(2));

    QCoro::Task<bool> load();
    QCoro::Task<> save(bool on);

private:
    KeyValueStore &m_store;
    std::chrono::milliseconds m_limit;
};
