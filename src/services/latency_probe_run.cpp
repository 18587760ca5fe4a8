#include "services/latency_probe_run.h"

#include "util/detached.h"

#include <QPointer>

QCoro::Task<> LatencyProbeRun::_probeOne(QPointer<LatencyProbeRun> run, LatencyProbe probe, Target target)
{
    const std::optional<int> ms = co_await probe.probe(target.host, target.port);
    // The run may have been destroyed while the probe was out.
    if (run)
        run->_onProbeFinished(target.nodeId, ms);
}

LatencyProbeRun::LatencyProbeRun(LatencyProbe probe, std::vector<Target> targets)
    : m_probe(probe), m_targets(std::move(targets))
{
}

LatencyProbeRun::~LatencyProbeRun() = default;

void LatencyProbeRun::start()
{
    if (m_started || m_closed)
        return;
    m_started = true;
    if (m_targets.empty()) {
        m_closed = true;
        Q_EMIT finished();
        return;
    }
    _pump();
}

void LatencyProbeRun::cancel()
{
    m_closed = true;
}

void LatencyProbeRun::_pump()
{
    // A probe that settles without waiting (a node without host or port)
    // reports from inside this loop; the loop itself picks up the freed slot.
    if (m_pumping)
        return;
    m_pumping = true;
    const QPointer<LatencyProbeRun> self(this);
    while (!m_closed && m_inFlight < m_probe.concurrency() && m_next < m_targets.size()) {
        const Target &target = m_targets[m_next++];
        ++m_inFlight;
        Detached::start(_probeOne(self, m_probe, target));
        if (!self)
            return;
    }
    m_pumping = false;
}

void LatencyProbeRun::_onProbeFinished(const QString &nodeId, std::optional<int> ms)
{
    if (m_closed)
        return;
    const QPointer<LatencyProbeRun> self(this);
    Q_EMIT result(nodeId, ms);
    if (!self || m_closed)
        return;
    --m_inFlight;
    ++m_completed;
    if (m_completed < m_targets.size()) {
        _pump();
        return;
    }
    m_closed = true;
    Q_EMIT finished();
}
