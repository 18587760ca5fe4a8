/*
 * Helpers that prepare configuration documents, run the core executable and query it over HTTP. A
 * typical path loads a fixture, edits it by path, turns it into text and passes the written file
 * to the core. runCore() blocks until the process ends, while RunningCore collects output through
 * signal handlers, so its text grows only while events are processed, as its wait methods do. Both
 * start from the same cleaned environment.
 */
#include "core_sim_test_support.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace coresimtest {
namespace {

// Both variables are dropped from the inherited environment first, so a value set in the
// developer's shell cannot change a test. They come back only when the caller passes a non-empty
// text.
QProcessEnvironment _environment(const QString &mode, const QString &assetDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ORLIVO_CORE_SIM_MODE"));
    environment.remove(QStringLiteral("ORLIVOCORE_LOCATION_ASSET"));
    if (!mode.isEmpty())
        environment.insert(QStringLiteral("ORLIVO_CORE_SIM_MODE"), mode);
    if (!assetDir.isEmpty())
        environment.insert(QStringLiteral("ORLIVOCORE_LOCATION_ASSET"), assetDir);
    return environment;
}

// Walks down one segment per call and rebuilds each container on the way back, because the Qt JSON
// values are copies. For "inbounds/0/settings" it takes the object's "inbounds", then array
// element 0, then replaces "settings" there. A missing key on the way becomes a new object; an
// array index has to exist already.
QJsonValue _edited(const QJsonValue &node, QStringList segments, const QJsonValue &value)
{
    const QString key = segments.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = key.toInt();
        if (segments.isEmpty()) {
            if (value.isUndefined())
                array.removeAt(index);
            else
                array.replace(index, value);
        } else {
            array.replace(index, _edited(array.at(index), segments, value));
        }
        return array;
    }
    QJsonObject object = node.toObject();
    if (segments.isEmpty()) {
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
    } else {
        object.insert(key, _edited(object.value(key), segments, value));
    }
    return object;
}

} // namespace

QString coreExecutable()
{
    return QStringLiteral(CORE_SIM_EXECUTABLE);
}

QJsonObject loadFixture(const QString &name)
{
    QFile file(QStringLiteral(CORE_SIM_TEST_DATA_DIR "/%1.json").arg(name));
    // qFatal() ends the whole test program, so callers need no error path.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject withEdit(const QJsonObject &document, const QString &path, const QJsonValue &value)
{
    // Splitting an empty path would give one empty segment and add a member with an empty name.
    if (path.isEmpty())
        return document;
    return _edited(document, path.split(QLatin1Char('/')), value).toObject();
}

QJsonObject withMetricsPort(const QJsonObject &document, quint16 port)
{
    return withEdit(document, QStringLiteral("metrics/listen"), QStringLiteral("127.0.0.1:%1").arg(port));
}

quint16 freeLoopbackPort()
{
    // Port 0 lets the system choose. The probe closes when the function returns, which releases
    // the port for the core to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("cannot find a free loopback port");
    return probe.serverPort();
}

QByteArray toJsonText(const QJsonObject &document)
{
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// The deadline applies separately to starting, finishing and the wait after a kill. A core that
// does not start gives the default result: not finished, exit code -1. A crash gives finished with
// exit code -1.
FinishedRun runCore(const QStringList &arguments, const QString &mode, int deadlineMs)
{
    QProcess process;
    process.setProcessEnvironment(_environment(mode, QString()));
    process.start(coreExecutable(), arguments);
    FinishedRun run;
    if (!process.waitForStarted(deadlineMs))
        return run;
    run.finished = process.waitForFinished(deadlineMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(deadlineMs);
    } else {
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The handlers are connected before the start, so they see the output from its first byte. They
// capture this, which stays valid because the class can be neither copied nor moved.
RunningCore::RunningCore(const QStringList &arguments, const QString &mode, const QString &assetDir)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessEnvironment(_environment(mode, assetDir));
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] {
        m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    });
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, [this] {
        m_err += QString::fromUtf8(m_process->readAllStandardError());
    });
    m_process->start(coreExecutable(), arguments);
    m_process->waitForStarted(10000);
}

// The process is ended here, while the strings its handlers append to still exist.
RunningCore::~RunningCore()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

// Searches all output since the start, so text printed earlier matches at once. If the core exits
// first, the loop stops without using up the timeout.
bool RunningCore::waitForOutput(const QString &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_out.contains(text) && !deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            break;
        // Runs the event loop, which lets the handlers fill m_out; a plain sleep would not.
        QTest::qWait(20);
    }
    return m_out.contains(text);
}

bool RunningCore::waitForExit(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_process->state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    // Output still in the pipes after the exit.
    m_out += QString::fromUtf8(m_process->readAllStandardOutput());
    m_err += QString::fromUtf8(m_process->readAllStandardError());
    return m_process->state() == QProcess::NotRunning;
}

bool RunningCore::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

// Gives -1 after a crash or kill. The value means something only once the process has ended.
int RunningCore::exitCode() const
{
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QString RunningCore::out() const
{
    return m_out;
}

QString RunningCore::err() const
{
    return m_err;
}

HttpAnswer httpGet(const QString &url, int timeoutMs)
{
    QNetworkAccessManager network;
    // Keeps a proxy configured on the machine from receiving the loopback request.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout watches for a stalled transfer; this timer caps the total time. With
    // 5000 ms the loop ends after 6000 ms at the latest, even if data still trickles in.
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    HttpAnswer answer;
    // A refused connection also finishes the reply, but without a status attribute, so status
    // stays 0.
    if (reply->isFinished()) {
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
    }
    return answer;
}

} // namespace coresimtest
