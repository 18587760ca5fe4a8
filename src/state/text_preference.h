#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

class KeyValueStore;

// One short text in the state file under its key (the last node connected
// to), kept the way SwitchPreference keeps a switch: a slow or unreadable
// store costs the value, never a wait.
class TextPreference
{
public:
    TextPreference(KeyValueStore &store, QString key, std::chrono::milliseconds limit = std::chrono::seconds(2));

    QCoro::Task<std::optional<QString>> load();
    QCoro::Task<> save(QString value);

private:
    KeyValueStore &m_store;
    const QString m_key;
    const std::chrono::milliseconds m_limit;
};
