#include "services/latency_probe.h"

#include "models/server_node.h"
#include "platform/physical_route.h"
#include "services/core_config_builder.h"
#include "services/latency_probe_run.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QHostInfo>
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
    if (PhysicalRoute::tunnelIsUp(CoreConfigBuilder::kTunnelDevice)) {
        // The tunnel would carry the attempt to the current node (or its TUN
        // stack would answer it): measure the physical path instead.
        QHostAddress address(host);
        if (address.isNull()) {
            bool answered = false;
            const int lookup = QHostInfo::lookupHost(host, &settled, [&](const QHostInfo &info) {
                answered = true;
                const QList<QHostAddress> found = info.addresses();
                const auto ipv4 = std::find_if(found.begin(), found.end(),
                                               [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
                if (ipv4 != found.end())
                    address = *ipv4;
                else if (!found.isEmpty())
                    address = found.first();
                settled.start(0);
            });
            settled.start(timeout);
            co_await settled;
            if (!answered)
                QHostInfo::abortHostLookup(lookup);
            if (address.isNull())
                co_return std::nullopt;
        }
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            // No route outside the tunnel: the node is out of reach.
            const std::optional<PhysicalRoute::Interface> via = PhysicalRoute::outsideTunnel(address, CoreConfigBuilder::kTunnelDevice);
            if (!via || !socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0) || !PhysicalRoute::pinSocket(socket.socketDescriptor(), *via))
                co_return std::nullopt;
        }
        const auto left = timeout - std::chrono::milliseconds(stopwatch.elapsed());
        if (left <= std::chrono::milliseconds::zero())
            co_return std::nullopt;
        socket.connectToHost(address, static_cast<quint16>(port));
        timeout = left;
    } else {
        socket.connectToHost(host, static_cast<quint16>(port));
    }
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
