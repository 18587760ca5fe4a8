// Wake-ups and network changes lead to a check of the core. The wake-up comes
// from logind on the system bus; here a bus of the test's own stands in.
#include "app/recovery_triggers.h"
#include "platform/system_resume.h"
#include "services/proxy_controller.h"
#include "state/app_state.h"

#include "run_sync.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Counts status reads and answers `next`.
class CountingController : public ProxyController
{
public:
    int statusReads = 0;
    ProxyStatus next;
    QCoro::Task<ProxyStatus> start(const ServerNode &, QString, std::optional<QString>) override { co_return next; }
    QCoro::Task<ProxyStatus> stop() override { co_return ProxyStatus{}; }
    QCoro::Task<ProxyStatus> status() override
    {
        ++statusReads;
        co_return next;
    }
};

// A session-type bus daemon of the test's own, ended with the test.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                        QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000))
            return;
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine() || m_daemon.state() != QProcess::Running, 5000);
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }

    // A connection of its own on this bus, optionally owning `name`.
    QDBusConnection connect(const QString &connectionName, const QString &name = QString())
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        if (!name.isEmpty())
            bus.interface()->registerService(name);
        return bus;
    }

    QString address;

private:
    QProcess m_daemon;
};

void sendPrepareForSleep(QDBusConnection &bus, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    QVERIFY(bus.send(signal));
    // A round trip: the daemon has routed the signal before it answers.
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

} // namespace

class TestRecoveryTriggers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wakeUpIsHeardFromLogindOnly()
    {
        PrivateBus bus;
        QVERIFY2(!bus.address.isEmpty(), "dbus-daemon did not start");
        SystemResumeWatcher watcher(bus.address, nullptr);
        QVERIFY(watcher.isWatching());
        QSignalSpy resumed(&watcher, &SystemResumeWatcher::resumed);

        QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));
        sendPrepareForSleep(impostor, false); // anyone may send; only logind's name counts
        QDBusConnection logind = bus.connect(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
        sendPrepareForSleep(logind, true); // going to sleep: nothing yet
        sendPrepareForSleep(logind, false);
        QTRY_COMPARE(resumed.count(), 1);
        QTest::qWait(100);
        QCOMPARE(resumed.count(), 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    }

    void wakeUpChecksTheCoreOnceAtOnce()
    {
        PrivateBus bus;
        QVERIFY2(!bus.address.isEmpty(), "dbus-daemon did not start");
        CountingController controller;
        AppServices services;
        services.proxyController = &controller;
        AppState state(services);
        // A settling time far beyond the test: the check may not wait for it.
        RecoveryTriggers triggers(state, std::make_unique<SystemResumeWatcher>(bus.address, nullptr), 1h);

        QDBusConnection logind = bus.connect(QStringLiteral("logind2"), QStringLiteral("org.freedesktop.login1"));
        sendPrepareForSleep(logind, false);
        QTRY_COMPARE(controller.statusReads, 1);
        sendPrepareForSleep(logind, false); // a second broadcast of the same wake-up
        QTest::qWait(100);
        QCOMPARE(controller.statusReads, 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("logind2"));
    }

    void withoutABusNothingBreaks()
    {
        SystemResumeWatcher watcher(QStringLiteral("unix:path=/nonexistent/bus"), nullptr);
        QVERIFY(!watcher.isWatching());
    }

    void networkChangesSettleIntoOneCheck()
    {
        CountingController controller;
        AppServices services;
        services.proxyController = &controller;
        AppState state(services);
        state.setTickInterval(1h);
        RecoveryTriggers triggers(state, nullptr, 50ms);

        triggers.onNetworkChanged();
        QTest::qWait(200);
        QCOMPARE(controller.statusReads, 0); // not connected: the nodes only

        controller.next.running = true;
        controller.next.startedAt = QDateTime::currentDateTime();
        runSync(state.syncProxyStatus(false));
        QVERIFY(state.connected());
        controller.statusReads = 0;
        triggers.onNetworkChanged(); // link, address, route: one change
        triggers.onNetworkChanged();
        triggers.onNetworkChanged();
        QTRY_COMPARE(controller.statusReads, 1);
        QTest::qWait(200);
        QCOMPARE(controller.statusReads, 1);
    }
};

QTEST_GUILESS_MAIN(TestRecoveryTriggers)
#include "tst_recovery_triggers.moc"
