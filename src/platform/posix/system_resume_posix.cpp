#include "platform/system_resume.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QUuid>

namespace {

const QString _login1 = QStringLiteral("org.freedesktop.login1");
const QString _login1Path = QStringLiteral("/org/freedesktop/login1");
const QString _login1Manager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

SystemResumeWatcher::SystemResumeWatcher(QObject *parent)
    : SystemResumeWatcher(QString(), parent)
{
}

SystemResumeWatcher::SystemResumeWatcher(const QString &busAddress, QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!busAddress.isEmpty()) {
        m_connectionName = QStringLiteral("veyra-resume-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    }
    // Only the signal of the bus name logind owns counts: the bus daemon
    // vouches for the sender, so no other local program can fake a wake-up.
    m_watching = bus.isConnected()
        && bus.connect(_login1, _login1Path, _login1Manager, QStringLiteral("PrepareForSleep"), this,
                       SLOT(_onPrepareForSleep(bool)));
}

SystemResumeWatcher::~SystemResumeWatcher()
{
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

void SystemResumeWatcher::_onPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        Q_EMIT resumed();
}
