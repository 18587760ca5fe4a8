#include "services/latency_probe.h"

#include "models/server_node.h"
#include "services/latency_probe_run.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// The coroutine copies everything it needs, so it outlives the probe object
// and the node that asked for it.
QCoro::Task<std::optional<int>> _connectTime(QString host, int port, std::chrono::milliseconds timeout)
{
    if (host.isEmpty() || port < 1 || port > 65535)
        co_return std::nullopt;

    QElapsedTimer stopwatch;
    std::optional<qint64> connectedAfter;
    QTcpSocket socket;
    // Latency to the node itself, never through a proxy.
    socket.setProxy(QNetworkProxy::NoProxy);

    // One single-shot timer wakes us: at the time limit, or at once when the
    // attempt settles either way. Declared last, it goes first, together with
    // the connections that point into this frame.
    QTimer settled;
    settled.setSingleShot(true);
    QObject::connect(&socket, &QAbstractSocket::connected, &settled, [&] {
        // Measured and closed right here: by the time we resume, the peer may
        // already have dropped the connection, which still counts as reached.
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connectedAfter = stopwatch.elapsed();
        socket.close();
        settled.start(0);
    });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &settled, [&] { settled.start(0); });

    stopwatch.start();
    socket.connectToHost(host, static_cast<quint16>(port));
    if (!connectedAfter && socket.state() != QAbstractSocket::UnconnectedState) {
        settled.start(timeout);
        co_await settled;
    }

    if (!connectedAfter) {
        socket.abort();
        co_return std::nullopt;
    }
    co_return static_cast<int>(std::min<qint64>(*connectedAfter, std::numeric_limits<int>::max()));
}

} // namespace

LatencyProbe::LatencyProbe(std::chrono::milliseconds timeout, int concurrency)
    : m_timeout(std::max(timeout, std::chrono::milliseconds::zero())), m_concurrency(std::max(concurrency, 1))
{
}

QCoro::Task<std::optional<int>> LatencyProbe::probe(const QString &host, int port) const
{
    return _connectTime(host, port, m_timeout);
}

QCoro::Task<std::optional<int>> LatencyProbe::probeNode(const ServerNode &node) const
{
    return _connectTime(node.host, node.port, m_timeout);
}

std::unique_ptr<LatencyProbeRun> LatencyProbe::probeAll(const std::vector<std::shared_ptr<ServerNode>> &nodes) const
{
    std::vector<LatencyProbeRun::Target> targets;
    targets.reserve(nodes.size());
    for (const auto &node : nodes) {
        if (node)
            targets.push_back({node->idStr(), node->host, node->port});
    }
    return std::unique_ptr<LatencyProbeRun>(new LatencyProbeRun(*this, std::move(targets)));
}
