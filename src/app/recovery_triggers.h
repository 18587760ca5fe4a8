#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class AppState;
class SystemResumeWatcher;

// Turns the machine's events into checks of the connection: a wake-up from
// sleep checks the core at once and measures the nodes again; a network
// change (where Qt has a network information backend) measures the nodes
// again and, when connected, checks the core. A burst of events within
// `settle` counts as one.
class RecoveryTriggers : public QObject
{
    Q_OBJECT

public:
    RecoveryTriggers(AppState &state, std::unique_ptr<SystemResumeWatcher> resume,
                     std::chrono::milliseconds settle = std::chrono::seconds(1), QObject *parent = nullptr);
    ~RecoveryTriggers() override;

    // Whether network changes are heard on this machine.
    bool watchesNetwork() const { return m_watchesNetwork; }

    void onResumed();
    void onNetworkChanged();

private:
    AppState &m_state;
    std::unique_ptr<SystemResumeWatcher> m_resume;
    QTimer m_resumeSettle;
    QTimer m_networkSettle;
    bool m_watchesNetwork = false;
};
