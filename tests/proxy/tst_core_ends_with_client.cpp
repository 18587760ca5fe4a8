/*
 * Checks that the core does not outlive the client that started it, whether the client is killed
 * outright or asked to end by a signal. Each run starts the client as a separate process, reads
 * the core's process id from its first output line, signals the client and then looks the core up
 * in /proc. Cleanup ends whatever a failed test left running.
 */
#include "platform/core_process.h"
#include "proxy_test_support.h"

#include "run_sync.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace ProxyTest;

namespace {

// Gone, or a zombie nobody has reaped yet: either way no longer running.
bool ended(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself contain ")" or spaces, so the last ")"
    // is the reliable mark. In "812 (a) b) S 1" the state S follows two characters after it. A
    // line without a state gives '?', which counts as running.
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    return state == 'Z' || state == 'X';
}

} // namespace

// A client (core_owner: a controller and the client's signal handling) runs the
// stand-in core and is then ended from outside.
class TestCoreEndsWithClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QProcess> m_client;
    // Stays 0 until startClient has read an id.
    qint64 m_core = 0;

    QString workDirectory() const { return m_temp->filePath(QStringLiteral("Orlivo/core")); }

    // Starts the client and waits (bounded) until it reports its running core.
    bool startClient()
    {
        m_client = std::make_unique<QProcess>();
        // Keeps stderr out of the captured output, which is compared exactly later on.
        m_client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_client->start(QStringLiteral(CORE_OWNER_EXECUTABLE),
                        {devBundleDirectory(), workDirectory(), QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort())});
        if (!m_client->waitForStarted(10000))
            return false;
        // Output can arrive in pieces, so this waits for a full line rather than for the first
        // bytes.
        while (!m_client->canReadLine()) {
            if (!m_client->waitForReadyRead(30000))
                return false;
        }
        const QByteArray line = m_client->readLine().trimmed();
        if (!line.startsWith("core "))
            return false;
        m_core = line.mid(5).toLongLong();
        return m_core > 0 && !ended(m_core);
    }

private Q_SLOTS:
    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        m_core = 0;
    }

    void cleanup()
    {
        // The client goes first, then any core found by its config path, and the folder last,
        // because that path is derived from m_temp.
        if (m_client && m_client->state() != QProcess::NotRunning) {
            m_client->kill();
            m_client->waitForFinished(10000);
        }
        m_client.reset();
        const QString config = QDir(workDirectory()).filePath(QStringLiteral("config.json"));
        for (const qint64 pid : runSync(CoreProcess::findOwnedCoreProcesses(config)))
            runSync(CoreProcess::forceKillCoreProcess(pid));
        m_temp.reset();
    }

    // SIGKILL cannot be handled, so none of the client's shutdown code runs and the core has to
    // end without it. That may take a moment after the client's exit, hence the wait.
    void killedClientTakesItsCoreAlong()
    {
        QVERIFY(startClient());
        ::kill(pid_t(m_client->processId()), SIGKILL);
        QVERIFY(m_client->waitForFinished(10000));
        QVERIFY(QTest::qWaitFor([&] { return ended(m_core); }, 10000));
    }

    void terminationSignalEndsTheCoreThroughTheNormalShutdown_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM (logout)") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void terminationSignalEndsTheCoreThroughTheNormalShutdown()
    {
        QFETCH(int, signal);
        QVERIFY(startClient());
        ::kill(pid_t(m_client->processId()), signal);
        QVERIFY(m_client->waitForFinished(30000));
        // Not ended by the signal: the client quit its event loop and ended the core itself.
        QCOMPARE(m_client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_client->exitCode(), 0);
        // startClient already consumed the "core <pid>" line, so only the closing message is left.
        QCOMPARE(m_client->readAll().trimmed(), QByteArray("core ended"));
        QVERIFY(ended(m_core));
    }
};

QTEST_GUILESS_MAIN(TestCoreEndsWithClient)
#include "tst_core_ends_with_client.moc"
