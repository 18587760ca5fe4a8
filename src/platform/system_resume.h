#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAbstractNativeEventFilter;

// Tells when the machine wakes from sleep or hibernation: logind's
// PrepareForSleep(false) on the system bus on Linux, WM_POWERBROADCAST with
// PBT_APMRESUMEAUTOMATIC on Windows. Where neither can be heard (no system
// bus, for instance) it stays silent and `isWatching()` is false.
class SystemResumeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SystemResumeWatcher(QObject *parent = nullptr);
    // Listens on the D-Bus bus at `busAddress` instead of the system bus
    // (tests run their own bus). Windows has no bus: the address is ignored.
    SystemResumeWatcher(const QString &busAddress, QObject *parent);
    ~SystemResumeWatcher() override;

    bool isWatching() const { return m_watching; }

Q_SIGNALS:
    void resumed();

private Q_SLOTS:
    void _onPrepareForSleep(bool sleeping);

private:
    bool m_watching = false;
    QString m_connectionName; // a private bus connection of our own, closed again
    std::unique_ptr<QAbstractNativeEventFilter> m_filter; // Windows: removes itself when destroyed
};
