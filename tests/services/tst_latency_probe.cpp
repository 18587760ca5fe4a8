/*
 * Exercises a TCP latency probe, and the run object that probes a whole list of nodes, against
 * loopback ports that accept, refuse or stay silent. A single probe goes through runSync and
 * yields an optional number of milliseconds, absent when the host was not reached. The run tests
 * build nodes, call probeAll, attach a Recorder and only then call start, because results can
 * already be emitted inside start itself. The Recorder keeps results in delivery order with the
 * number of probes in flight, and from these the tests derive pacing, ordering and the end of the
 * run.
 */
#include "loopback_fixtures.h"
#include "run_sync.h"

#include "models/server_node.h"
#include "services/latency_probe.h"
#include "services/latency_probe_run.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSet>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

std::shared_ptr<ServerNode> node(int id, const QString &host, int port)
{
    auto result = std::make_shared<ServerNode>();
    result->id = id;
    result->host = host;
    result->port = port;
    return result;
}

// Ids run from 1 to count and all nodes share one port, so a test can name the first wave by its
// ids alone.
std::vector<std::shared_ptr<ServerNode>> nodesAt(int count, int port)
{
    std::vector<std::shared_ptr<ServerNode>> nodes;
    for (int id = 1; id <= count; ++id)
        nodes.push_back(node(id, kLoopback, port));
    return nodes;
}

// Everything a listener of a probe run sees, in order.
struct Recorder
{
    struct Event
    {
        QString nodeId;
        std::optional<int> ms;
        // Read inside the result handler, where the probe being reported still counts: two nodes
        // give 2 and then 1, not 1 and 0.
        int inFlightAtDelivery;
    };

    // Both handlers capture this object, so it must stay at one address while the run can emit.
    // Attach it before start, or results emitted during start are missed.
    explicit Recorder(LatencyProbeRun &run)
    {
        QObject::connect(&run, &LatencyProbeRun::result, &run, [this, &run](const QString &id, std::optional<int> ms) {
            events.push_back({id, ms, run.inFlight()});
        });
        QObject::connect(&run, &LatencyProbeRun::finished, &run, [this] {
            ++finished;
            // Frozen when finished arrives. A value equal to the node count proves that no result
            // came after it; -1 means the run never finished.
            eventsAtFinish = int(events.size());
        });
    }

    QList<int> inFlightSequence() const
    {
        QList<int> sequence;
        for (const Event &event : events)
            sequence << event.inFlightAtDelivery;
        return sequence;
    }

    // Covers positions from up to but not including to, as a set, because probes that end close
    // together may report in either order. A range past the last event is cut short, so missing
    // results show as a smaller set.
    QSet<QString> ids(qsizetype from, qsizetype to) const
    {
        QSet<QString> result;
        for (qsizetype i = from; i < to && i < qsizetype(events.size()); ++i)
            result.insert(events[i].nodeId);
        return result;
    }

    std::vector<Event> events;
    int finished = 0;
    int eventsAtFinish = -1;
};

} // namespace

class TestLatencyProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void probe_data()
    {
        QTest::addColumn<QString>("host");
        // A name instead of a number, since the real ports exist only once probe() has opened
        // them.
        QTest::addColumn<QString>("portKind");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("listening port") << kLoopback << "accepting" << true;
        QTest::newRow("other loopback address refused") << "127.0.0.2" << "refused" << false;
        QTest::newRow("refused port") << kLoopback << "refused" << false;
        QTest::newRow("empty host") << "" << "accepting" << false;
        QTest::newRow("port 0") << kLoopback << "zero" << false;
        QTest::newRow("negative port") << kLoopback << "negative" << false;
        // Must not wrap around to the listening port.
        QTest::newRow("port beyond 65535") << kLoopback << "accepting+65536" << false;
    }

    void probe()
    {
        QFETCH(QString, host);
        QFETCH(QString, portKind);
        QFETCH(bool, reachable);
        AcceptingServer server;
        // With a listener on 40000 the oversized entry is 105536, which cut to 16 bits would be
        // 40000 again and connect. QHash::value answers 0 for an unknown key, so a misspelt
        // portKind would quietly test port 0.
        const QHash<QString, int> ports = {
            {QStringLiteral("accepting"), server.port()},
            {QStringLiteral("accepting+65536"), server.port() + 65536},
            {QStringLiteral("refused"), refusedLoopbackPort()},
            {QStringLiteral("zero"), 0},
            {QStringLiteral("negative"), -443},
        };
        const std::optional<int> ms = runSync(LatencyProbe().probe(host, ports.value(portKind)));
        QCOMPARE(ms.has_value(), reachable);
        if (ms)
            QVERIFY(*ms >= 0);
    }

    void silentHostGivesAbsentAtTheTimeLimit()
    {
        SilentListener silent;
        QElapsedTimer waited;
        waited.start();
        const auto ms = runSync(LatencyProbe(300ms).probe(kLoopback, silent.port()));
        QVERIFY(!ms);
        // The bound lies 50 ms under the 300 ms limit because a coarse timer may fire slightly
        // early.
        QVERIFY2(waited.elapsed() >= 250, "gave up before the time limit");
    }

    void probeNodeWithoutAddressAnswersAtOnce_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("empty host") << "" << 443;
        QTest::newRow("port 0") << kLoopback << 0;
    }

    void probeNodeWithoutAddressAnswersAtOnce()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        // The probe and the node are temporaries that are gone after this statement. That works
        // only because the task is already complete when it is returned, which the next line
        // checks.
        auto task = LatencyProbe().probeNode(*node(1, host, port));
        QVERIFY(task.isReady());
        QVERIFY(!runSync(std::move(task)));
    }

    void probeNodeUsesHostAndPort()
    {
        AcceptingServer server;
        QVERIFY(runSync(LatencyProbe().probeNode(*node(1, kLoopback, server.port()))).has_value());
        // The client side can be connected before the event loop has told the server about it,
        // hence the polling.
        QTRY_COMPARE(server.accepted(), 1);
    }

    void pacing_data()
    {
        QTest::addColumn<int>("concurrency");
        QTest::addColumn<int>("nodeCount");
        // Entry k, counted from 0, is the smaller of the slots and nodeCount - k. With 6 slots and
        // 10 nodes, k = 4 gives min(6, 6) = 6 and k = 5 gives 5, where the list has run out and
        // slots stay empty.
        QTest::addColumn<QList<int>>("inFlightAtEachResult");
        QTest::newRow("ten nodes, six at a time") << 6 << 10 << QList<int>{6, 6, 6, 6, 6, 5, 4, 3, 2, 1};
        QTest::newRow("fewer nodes than slots") << 6 << 2 << QList<int>{2, 1};
        QTest::newRow("three at a time") << 3 << 4 << QList<int>{3, 3, 2, 1};
        QTest::newRow("concurrency below one means one") << 0 << 3 << QList<int>{1, 1, 1};
    }

    void pacing()
    {
        QFETCH(int, concurrency);
        QFETCH(int, nodeCount);
        QFETCH(QList<int>, inFlightAtEachResult);
        // Every attempt hangs until the limit, so the slots fill up as far as they can.
        SilentListener silent;
        const auto run = LatencyProbe(150ms, concurrency).probeAll(nodesAt(nodeCount, silent.port()));
        Recorder recorder(*run);
        QCOMPARE(run->inFlight(), 0); // nothing before the listener starts it
        run->start();
        // No event loop has run since start, so the slots must have been filled before it
        // returned.
        QCOMPARE(run->inFlight(), inFlightAtEachResult.first());

        QTRY_COMPARE_WITH_TIMEOUT(recorder.finished, 1, 10000);
        QCOMPARE(recorder.inFlightSequence(), inFlightAtEachResult);
        QCOMPARE(recorder.eventsAtFinish, nodeCount);
        QVERIFY(run->isClosed());
        QSet<QString> all;
        for (const auto &event : recorder.events) {
            QVERIFY(!event.ms);
            all.insert(event.nodeId);
        }
        // As many distinct ids as results means no node was reported twice or left out.
        QCOMPARE(all.size(), nodeCount);
        // The first wave is the head of the list.
        const int firstWave = std::min(std::max(concurrency, 1), nodeCount);
        QSet<QString> head;
        for (int id = 1; id <= firstWave; ++id)
            head.insert(QString::number(id));
        QCOMPARE(recorder.ids(0, firstWave), head);
    }

    void resultsArriveInCompletionOrder()
    {
        SilentListener silent;
        AcceptingServer server;
        const std::vector<std::shared_ptr<ServerNode>> nodes = {
            node(1, kLoopback, silent.port()),
            node(2, kLoopback, silent.port()),
            node(3, kLoopback, refusedLoopbackPort()),
            node(4, kLoopback, server.port()),
        };
        // Four nodes fit the default six slots and begin together, so only the time each one takes
        // decides the order. The 1500 ms limit keeps the silent pair well behind the two quick
        // answers.
        const auto run = LatencyProbe(1500ms).probeAll(nodes);
        Recorder recorder(*run);
        run->start();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.finished, 1, 10000);

        QCOMPARE(recorder.events.size(), std::size_t(4));
        QCOMPARE(recorder.ids(0, 2), (QSet<QString>{"3", "4"}));
        QCOMPARE(recorder.ids(2, 4), (QSet<QString>{"1", "2"}));
        for (const auto &event : recorder.events)
            QCOMPARE(event.ms.has_value(), event.nodeId == u"4");
    }

    void nodesWithoutAddressReportDuringStart()
    {
        AcceptingServer server;
        const std::vector<std::shared_ptr<ServerNode>> nodes = {
            node(1, QString(), 443),
            node(2, kLoopback, 0),
            node(3, kLoopback, server.port()),
        };
        const auto run = LatencyProbe().probeAll(nodes);
        Recorder recorder(*run);
        run->start();
        // Checked before the event loop runs again: both results were emitted inside start, while
        // node 3 still needs the loop to connect.
        QCOMPARE(recorder.events.size(), std::size_t(2));
        QCOMPARE(recorder.ids(0, 2), (QSet<QString>{"1", "2"}));
        QTRY_COMPARE(recorder.finished, 1);
        QCOMPARE(recorder.events.size(), std::size_t(3));
        QVERIFY(recorder.events.back().ms.has_value());
    }

    void emptyListFinishesAtOnce()
    {
        const auto run = LatencyProbe().probeAll({});
        Recorder recorder(*run);
        run->start();
        QCOMPARE(recorder.finished, 1);
        QVERIFY(recorder.events.empty());
        // Starting a finished run again must not emit finished a second time.
        run->start();
        QCOMPARE(recorder.finished, 1);
    }

    void cancelStopsTheStream()
    {
        AcceptingServer server;
        const auto run = LatencyProbe().probeAll(nodesAt(10, server.port()));
        Recorder recorder(*run);
        // Connected after the Recorder, so the Recorder logs the first result before this handler
        // cancels the run from inside its own signal.
        QObject::connect(run.get(), &LatencyProbeRun::result, run.get(), [&run] { run->cancel(); });
        run->start();

        // The six begun probes still connect; the four others never begin.
        QTRY_COMPARE(server.accepted(), 6);
        // Leaves time for a seventh connection or a second result to show up if cancel had let one
        // through.
        QTest::qWait(300);
        QCOMPARE(server.accepted(), 6);
        QCOMPARE(recorder.events.size(), std::size_t(1));
        QCOMPARE(recorder.finished, 0);
    }

    void destroyingTheRunMidStreamIsSafe()
    {
        SilentListener silent;
        auto run = LatencyProbe(100ms).probeAll(nodesAt(10, silent.port()));
        int results = 0;
        // Resets the run from inside its own signal, while the emitting code is still on the stack
        // and other probes are pending.
        QObject::connect(run.get(), &LatencyProbeRun::result, run.get(), [&] {
            ++results;
            run.reset();
        });
        run->start();
        QTRY_VERIFY(!run);
        // Let the probes still in flight run out their limit.
        QTest::qWait(400);
        QCOMPARE(results, 1);
    }
};

QTEST_GUILESS_MAIN(TestLatencyProbe)
#include "tst_latency_probe.moc"
