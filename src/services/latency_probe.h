#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class LatencyProbeRun;
class ServerNode;

// Measures how long a TCP connection to a node takes to establish. Immutable;
// the application uses one probe with the default limits everywhere.
class LatencyProbe
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{2000};
    static constexpr int kDefaultConcurrency = 6;

    // A concurrency below 1 is taken as 1, a negative timeout as 0.
    explicit LatencyProbe(std::chrono::milliseconds timeout = kDefaultTimeout, int concurrency = kDefaultConcurrency);

    std::chrono::milliseconds timeout() const { return m_timeout; }
    int concurrency() const { return m_concurrency; }

    // Whole milliseconds until the connection stood, or none when the host is
    // empty, the port is outside 1-65535, or the connection failed or took
    // longer than the timeout. Never throws; no data is sent.
    QCoro::Task<std::optional<int>> probe(const QString &host, int port) const;

    // probe() on the node's host and port.
    QCoro::Task<std::optional<int>> probeNode(const ServerNode &node) const;

    // Probes every node, at most concurrency() at a time, reporting each result
    // as it finishes. Nothing starts before LatencyProbeRun::start().
    std::unique_ptr<LatencyProbeRun> probeAll(const std::vector<std::shared_ptr<ServerNode>> &nodes) const;

private:
    std::chrono::milliseconds m_timeout;
    int m_concurrency;
};
