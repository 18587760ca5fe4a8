#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Shared by the stand-in core's tests: fixtures, config editing and running
// the built executable as a child process. Everything stays on 127.0.0.1.
namespace coresimtest {

QString coreExecutable();

// A configuration document as the client writes it (tests/data/<name>.json).
QJsonObject loadFixture(const QString &name);

// Returns the document with the value at a slash-separated path
// ("outbounds/0/streamSettings/security") replaced; an undefined value removes it.
QJsonObject withEdit(const QJsonObject &document, const QString &path, const QJsonValue &value);

// The fixture with "metrics"."listen" set to 127.0.0.1:port.
QJsonObject withMetricsPort(const QJsonObject &document, quint16 port);

// A loopback port nobody listens on right now.
quint16 freeLoopbackPort();

QByteArray toJsonText(const QJsonObject &document);

struct FinishedRun
{
    bool finished = false; // false: still running at the deadline, then killed
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the core to its end with ORLIVO_CORE_SIM_MODE = mode (empty: unset).
FinishedRun runCore(const QStringList &arguments, const QString &mode = QString(), int deadlineMs = 10000);

// A core running in the background; killed when destroyed.
class RunningCore
{
public:
    RunningCore(const QStringList &arguments, const QString &mode = QString(), const QString &assetDir = QString());
    ~RunningCore();

    // Waits (bounded) until the collected standard output contains text.
    bool waitForOutput(const QString &text, int timeoutMs = 10000);
    bool waitForExit(int timeoutMs = 10000);
    bool isRunning() const;
    int exitCode() const;
    QString out() const;
    QString err() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_out;
    QString m_err;
};

struct HttpAnswer
{
    int status = 0; // 0: no answer
    QByteArray body;
};

// GET without any proxy, bounded in time.
HttpAnswer httpGet(const QString &url, int timeoutMs = 5000);

} // namespace coresimtest
