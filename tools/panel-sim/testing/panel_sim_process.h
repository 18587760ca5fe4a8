#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the panel simulator as a child process for a test. The child listens on
// a port it picks itself; start() waits (bounded) for the port line and the
// destructor stops the child.
//
//     PanelSimProcess sim;
//     QVERIFY2(sim.start({"--support-reply-ms", "50"}), qPrintable(sim.errorString()));
//     qputenv("VEYRA_API_BASE_URLS", sim.baseUrl().toUtf8());
class PanelSimProcess
{
public:
    PanelSimProcess() = default;
    ~PanelSimProcess();
    PanelSimProcess(const PanelSimProcess &) = delete;
    PanelSimProcess &operator=(const PanelSimProcess &) = delete;

    // Starts the simulator with these extra arguments (--port 0 is added).
    // False with errorString() when it did not report its port within the time.
    bool start(const QStringList &extraArguments = {}, int timeoutMs = 15000);
    // Ends the child (SIGTERM, then kill) and waits for it; safe to call twice.
    void stop();

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>", empty before a successful start().
    QString baseUrl() const;
    QString errorString() const { return m_error; }

    static QString executablePath();

private:
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
