#pragma once

#include "services/latency_probe.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

// One pass of LatencyProbe::probeAll over a node list: a stream of results in
// the order the probes finish, with at most `concurrency` probes in flight and
// no pause between them. Connect to the signals, then call start().
class LatencyProbeRun : public QObject
{
    Q_OBJECT

public:
    ~LatencyProbeRun() override;

    // Begins probing. An empty list finishes at once. Only the first call counts.
    void start();

    // Ends the stream: no further result() or finished(). Probes not yet begun
    // never begin; those in flight run out their own timeout and are dropped.
    // Destroying the run has the same effect.
    void cancel();

    bool isClosed() const { return m_closed; }
    // Probes begun and not yet reported.
    int inFlight() const { return m_inFlight; }

Q_SIGNALS:
    // One per node: its idStr and the milliseconds, or none when unreachable.
    // A listener that wants to destroy the run from here should use deleteLater.
    void result(const QString &nodeId, std::optional<int> ms);
    // After the last result; not after cancel().
    void finished();

private:
    friend class LatencyProbe;

    struct Target
    {
        QString nodeId;
        QString host;
        int port = 0;
    };

    LatencyProbeRun(LatencyProbe probe, std::vector<Target> targets);

    static QCoro::Task<> _probeOne(QPointer<LatencyProbeRun> run, LatencyProbe probe, Target target);
    void _pump();
    void _onProbeFinished(const QString &nodeId, std::optional<int> ms);

    LatencyProbe m_probe;
    std::vector<Target> m_targets;
    std::size_t m_next = 0;
    int m_inFlight = 0;
    std::size_t m_completed = 0;
    bool m_started = false;
    bool m_closed = false;
    bool m_pumping = false;
};
