// Probes many loopback nodes through LatencyProbe::probeAll, half of them on a
// listening port and half on a refused one, and prints the wall time next to
// the 2 x ceil(n/6) s bound and the highest number of probes seen in flight.
//
//   bench_latency_probe [node count, default 600]

#include "models/server_node.h"
#include "services/latency_probe.h"
#include "services/latency_probe_run.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int nodeCount = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 600;

    QTcpServer accepting;
    if (!accepting.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 2;
    }
    QObject::connect(&accepting, &QTcpServer::newConnection, &accepting, [&accepting] {
        while (QTcpSocket *socket = accepting.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    quint16 refusedPort = 0;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        refusedPort = closed.serverPort();
    }

    std::vector<std::shared_ptr<ServerNode>> nodes;
    for (int i = 0; i < nodeCount; ++i) {
        auto node = std::make_shared<ServerNode>();
        node->id = i + 1;
        node->host = QStringLiteral("127.0.0.1");
        node->port = i % 2 == 0 ? accepting.serverPort() : refusedPort;
        nodes.push_back(node);
    }

    const LatencyProbe probe;
    const auto run = probe.probeAll(nodes);
    int results = 0;
    int reached = 0;
    int maxInFlight = 0;
    QObject::connect(run.get(), &LatencyProbeRun::result, run.get(), [&](const QString &, std::optional<int> ms) {
        ++results;
        reached += ms ? 1 : 0;
        // In-flight only grows while pumping, and every pump is followed by a
        // delivery before anything shrinks it, so sampling here sees each peak.
        maxInFlight = std::max(maxInFlight, run->inFlight());
    });
    QObject::connect(run.get(), &LatencyProbeRun::finished, &app, &QCoreApplication::quit);

    QElapsedTimer wall;
    wall.start();
    run->start();
    maxInFlight = std::max(maxInFlight, run->inFlight());
    if (!run->isClosed())
        app.exec();
    const qint64 elapsedMs = wall.elapsed();

    const int waves = (nodeCount + probe.concurrency() - 1) / probe.concurrency();
    const qint64 boundMs = waves * probe.timeout().count();
    std::printf("nodes              %d (%d listening, %d refused)\n", nodeCount, (nodeCount + 1) / 2, nodeCount / 2);
    std::printf("results            %d (%d reached, %d unreachable)\n", results, reached, results - reached);
    std::printf("wall time          %lld ms\n", static_cast<long long>(elapsedMs));
    std::printf("bound 2 x ceil(n/6) s  %lld ms (%.2f%% used)\n", static_cast<long long>(boundMs),
                100.0 * double(elapsedMs) / double(boundMs));
    std::printf("max in flight      %d (limit %d)\n", maxInFlight, probe.concurrency());

    const bool sound = results == nodeCount && maxInFlight <= probe.concurrency();
    if (!sound)
        std::printf("FAILED: every node must report once and never more than %d may be in flight\n",
                    probe.concurrency());
    return sound ? 0 : 1;
}
