/*
 * Launches the simulator as a child process, learns its port from the first line on its standard
 * output, and ends it again. start() sets m_port only after that line has been checked, and stop()
 * resets it, so a non-zero port marks a successful start. Failures in start() leave their text in
 * m_error.
 */
#include "panel_sim_process.h"

#include <QDeadlineTimer>

PanelSimProcess::~PanelSimProcess()
{
    stop();
}

QString PanelSimProcess::executablePath()
{
    return QStringLiteral(PANEL_SIM_EXECUTABLE);
}

bool PanelSimProcess::start(const QStringList &extraArguments, int timeoutMs)
{
    // QProcess does not start a second program while one is running. This also clears the old port
    // in case the new start fails.
    stop();
    m_error.clear();
    // The simulator logs to standard error; pass that through to the test's log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With our end of its stdin open, the child lives; if the test dies, the
    // pipe closes and the child quits on its own.
    m_process.start(executablePath(),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                QStringLiteral("--exit-when-stdin-closes")}
                        + extraArguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(executablePath(), m_process.errorString());
        return false;
    }

    const QDeadlineTimer deadline(timeoutMs);
    // waitForReadyRead() can return with only part of a line, hence the loop. The state check ends
    // the wait early when the child exits.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running
           && !deadline.hasExpired()) {
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    }
    if (!m_process.canReadLine()) {
        // The text is chosen before stop(), which would itself change the state to NotRunning.
        m_error = m_process.state() == QProcess::NotRunning
            ? QStringLiteral("panel-sim exited with code %1 before reporting its port")
                  .arg(m_process.exitCode())
            : QStringLiteral("panel-sim did not report its port within %1 ms").arg(timeoutMs);
        stop();
        return false;
    }

    const QByteArray line = m_process.readLine().trimmed();
    bool ok = false;
    const uint port = line.toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        m_error = QStringLiteral("panel-sim printed \"%1\" instead of its port")
                      .arg(QString::fromUtf8(line));
        stop();
        return false;
    }
    m_port = quint16(port);
    return true;
}

void PanelSimProcess::stop()
{
    m_port = 0;
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString PanelSimProcess::baseUrl() const
{
    return m_port == 0 ? QString() : QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}
