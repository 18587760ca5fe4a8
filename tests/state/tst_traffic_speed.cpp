// The per-second path while connected: speed from counter readings, its
// text, the chart's paths, the state's readings, and what a ticker
// notification costs the map card.
#include "components/leaflet_map_card.h"
#include "components/speed_chart.h"
#include "components/speed_chart_path.h"
#include "dashboard_fixture.h"
#include "run_sync.h"
#include "state/traffic_meter.h"
#include "util/detached.h"
#include "util/format.h"

#include <QCoroTask>
#include <QtTest>

using namespace std::chrono_literals;
using namespace DashboardFixture;

Q_DECLARE_METATYPE(std::optional<TrafficMeter::Counters>)

namespace {

using Reading = std::pair<qint64, std::optional<TrafficMeter::Counters>>; // ms, counters
using Readings = QList<Reading>;

std::optional<TrafficMeter::Counters> counters(qint64 up, qint64 down)
{
    return TrafficMeter::Counters{up, down};
}

} // namespace

class TrafficSpeedTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void speedFromReadings_data()
    {
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<double>("uplink");
        QTest::addColumn<double>("downlink");
        QTest::newRow("one reading: no speed yet") << Readings{{0, counters(100, 100)}} << 0.0 << 0.0;
        QTest::newRow("two readings five seconds apart")
            << Readings{{0, counters(0, 0)}, {5000, counters(5000, 50000)}} << 1000.0 << 10000.0;
        QTest::newRow("oldest reading of the window counts")
            << Readings{{0, counters(0, 0)}, {5000, counters(5000, 5000)}, {10000, counters(20000, 10000)}} << 3000.0 << 1000.0;
        QTest::newRow("counter reset after a reconnect: no negative speed")
            << Readings{{0, counters(900000, 900000)}, {5000, counters(1000, 2000)}} << 0.0 << 0.0;
        QTest::newRow("after a reset, speed from the new counters")
            << Readings{{0, counters(900000, 900000)}, {5000, counters(1000, 2000)}, {10000, counters(6000, 12000)}} << 1000.0 << 2000.0;
        QTest::newRow("a missing reading in between")
            << Readings{{0, counters(0, 0)}, {2500, std::nullopt}, {5000, counters(10000, 20000)}} << 2000.0 << 4000.0;
        QTest::newRow("missing readings past the window: no speed")
            << Readings{{0, counters(0, 0)}, {5000, counters(5000, 5000)}, {10000, std::nullopt}, {15000, std::nullopt}} << 0.0 << 0.0;
        QTest::newRow("a clock that went back starts again")
            << Readings{{5000, counters(0, 0)}, {10000, counters(5000, 5000)}, {4000, counters(9000, 9000)}} << 0.0 << 0.0;
    }

    void speedFromReadings()
    {
        QFETCH(Readings, readings);
        QFETCH(double, uplink);
        QFETCH(double, downlink);
        TrafficMeter meter;
        for (const Reading &reading : readings)
            meter.record(std::chrono::milliseconds(reading.first), reading.second);
        QCOMPARE(meter.uplinkPerSecond(), uplink);
        QCOMPARE(meter.downlinkPerSecond(), downlink);
    }

    void historyKeepsTheLastMinute()
    {
        TrafficMeter meter;
        meter.record(0ms, counters(0, 0));
        meter.record(5000ms, counters(5000, 10000));
        const quint64 before = meter.revision();
        for (int i = 0; i < 70; ++i)
            meter.tick();
        QVERIFY(meter.revision() > before);
        QCOMPARE(int(meter.uplinkHistory().size()), TrafficMeter::kHistoryLength);
        QCOMPARE(meter.downlinkHistory().back(), 2000.0);
        meter.clear();
        QVERIFY(meter.uplinkHistory().empty());
        QCOMPARE(meter.uplinkPerSecond(), 0.0);
    }

    void speedText_data()
    {
        QTest::addColumn<double>("bytesPerSecond");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0.0 << "0 B/s";
        QTest::newRow("negative") << -5.0 << "0 B/s";
        QTest::newRow("bytes") << 512.0 << "512 B/s";
        QTest::newRow("kilobytes") << 850.0 * 1024 << "850 KB/s";
        QTest::newRow("small kilobytes keep a tenth") << 1.5 * 1024 << "1.5 KB/s";
        QTest::newRow("megabytes") << 1.2 * 1024 * 1024 << "1.2 MB/s";
        QTest::newRow("whole megabytes") << 2.0 * 1024 * 1024 << "2 MB/s";
        QTest::newRow("just under a megabyte goes up") << 1023.8 * 1024 << "1 MB/s";
        QTest::newRow("tens without a tenth") << 12.34 * 1024 * 1024 << "12 MB/s";
    }

    void speedText()
    {
        QFETCH(double, bytesPerSecond);
        QFETCH(QString, text);
        QCOMPARE(Format::formatSpeed(bytesPerSecond), text);
    }

    void chartPathFromAFixedSeries()
    {
        // Five slots across 100 px: 25 px apart, the newest at the right edge.
        const std::deque<double> series{0, 50, 100};
        const QPainterPath path = SpeedChartPath::build(series, 100, QSizeF(100, 40), 5);
        QCOMPARE(path.elementCount(), 3);
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(50, 40));
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(75, 20));
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(100, 0));
        QVERIFY(path.elementAt(0).isMoveTo());
        QVERIFY(path.elementAt(2).isLineTo());

        // Older samples than the slots hold fall off; values above the top are clipped.
        const std::deque<double> longer{10, 20, 30, 40, 50, 200};
        const QPainterPath clipped = SpeedChartPath::build(longer, 100, QSizeF(100, 40), 5);
        QCOMPARE(clipped.elementCount(), 5);
        QCOMPARE(QPointF(clipped.elementAt(0)), QPointF(0, 32));
        QCOMPARE(QPointF(clipped.elementAt(4)), QPointF(100, 0));

        // Heights fall on whole pixels (26.8 and 27.2 both draw at 27), so
        // that a speed changed by less than a pixel repaints nothing.
        QCOMPARE(SpeedChartPath::build({33, 33}, 100, QSizeF(100, 40), 5), SpeedChartPath::build({32, 32}, 100, QSizeF(100, 40), 5));
        QCOMPARE(QPointF(SpeedChartPath::build({33, 33}, 100, QSizeF(100, 40), 5).elementAt(1)), QPointF(100, 27));

        QVERIFY(SpeedChartPath::build({5}, 100, QSizeF(100, 40), 5).isEmpty());
        QCOMPARE(SpeedChartPath::scaleTop({100}, {1000}, 10), 1150.0);
        QCOMPARE(SpeedChartPath::scaleTop({1}, {2}, 10), 10.0);
    }

    // A notification that changes no node (the ticker) reuses the map's node
    // part; a measured node or a new list makes a new one.
    void mapSnapshotNodesFollowTheRevision()
    {
        Client client({node(1, QStringLiteral("香港 01"), QStringLiteral("香港"), 1), node(2, QStringLiteral("日本 02"), QStringLiteral("日本"), 1)});
        runSync(client.state.loadNodes());
        const _MapSnapshot first = _MapSnapshot::from(client.state);
        QCOMPARE(int(first.nodes->size()), 2);
        client.state.notify();
        const _MapSnapshot ticked = _MapSnapshot::from(client.state);
        QCOMPARE(ticked.nodes.get(), first.nodes.get());
        QCOMPARE(ticked.signature, first.signature);

        client.state.nodes().data()->at(1)->latencyMs = 42;
        Q_EMIT client.state.nodeUpdated(1);
        const _MapSnapshot measured = _MapSnapshot::from(client.state);
        QVERIFY(measured.nodes.get() != first.nodes.get());
        QVERIFY(measured.signature != first.signature);
        QCOMPARE(measured.nodes->at(1).latencyMs, std::optional<int>(42));
        QCOMPARE(measured.signature, _MapSnapshot::signatureOf(measured.selectedNodeId, *client.state.nodes().data()));
    }

    // Connected: the state reads the counters every fifth second; the chart
    // draws the history, so neither a new speed alone nor another change
    // builds its paths again.
    void stateSpeedsAndChart()
    {
        Client client({node(1, QStringLiteral("香港 01"), QStringLiteral("香港"), 1)});
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        client.state.setClock([&] { return now; });
        client.controller.now = [&] { return now; };
        client.state.setProxyMode(AppState::kDirectMode);
        runSync(client.state.loadNodes());
        runSync(client.state.setConnected(true));
        QVERIFY(client.state.connected());

        SpeedChart chart;
        chart.setSize(QSizeF(300, 100));
        chart.setState(&client.state);
        const int rebuilds = chart.rebuildCount();
        client.state.setProxyMode(AppState::kGlobalMode); // a change that is no reading
        QCOMPARE(chart.rebuildCount(), rebuilds);

        // Each status call adds 4096 up and 65536 down; reads five seconds apart.
        runSync(client.state.syncProxyStatus());
        now = now.addSecs(5);
        runSync(client.state.syncProxyStatus());
        QCOMPARE(client.state.uploadSpeedText(), QStringLiteral("819 B/s"));
        QCOMPARE(client.state.downloadSpeedText(), QStringLiteral("13 KB/s"));
        QCOMPARE(chart.rebuildCount(), rebuilds);
        QVERIFY(chart.downlinkPath().isEmpty()); // no ticks yet: no history

        runSync(client.state.setConnected(false));
        QCOMPARE(client.state.downloadSpeedText(), QStringLiteral("0 B/s"));
        QVERIFY(client.state.trafficMeter().downlinkHistory().empty());
    }

    // A connection that carries nothing: once the minute is full of zeros,
    // ticks neither build nor paint the lines; a speed too small to move a
    // line by a pixel builds them but paints nothing; a real one paints.
    void aSteadyLineIsNotRepainted()
    {
        Client client({node(1, QStringLiteral("香港 01"), QStringLiteral("香港"), 1)});
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        client.state.setClock([&] { return now; });
        client.controller.now = [&] { return now; };
        client.state.setTickInterval(std::chrono::milliseconds(1));
        client.state.setProxyMode(AppState::kDirectMode);
        runSync(client.state.loadNodes());
        runSync(client.state.setConnected(true));

        SpeedChart chart;
        chart.setSize(QSizeF(300, 100));
        chart.setState(&client.state);
        // The clock stands still: every speed is 0, the line lies flat.
        QTRY_VERIFY(client.state.proxyTickCount() > TrafficMeter::kHistoryLength);
        const int repaints = chart.repaintCount();
        const int rebuilds = chart.rebuildCount();
        const int ticks = client.state.proxyTickCount();
        QTRY_VERIFY(client.state.proxyTickCount() > ticks + 5);
        QCOMPARE(chart.rebuildCount(), rebuilds);
        QCOMPARE(chart.repaintCount(), repaints);

        // 0.2 B/s: a new history, lines that move by less than a pixel.
        client.controller.uplinkStep = client.controller.downlinkStep = 1;
        now = now.addSecs(5);
        runSync(client.state.syncProxyStatus());
        QTRY_VERIFY(chart.rebuildCount() > rebuilds);
        QCOMPARE(chart.repaintCount(), repaints);

        client.controller.uplinkStep = 4096;
        client.controller.downlinkStep = 65536;
        now = now.addSecs(5);
        runSync(client.state.syncProxyStatus());
        QTRY_VERIFY(chart.repaintCount() > repaints);
    }

    // A hidden chart (its panel hidden, or disconnected) builds nothing while
    // data comes in; shown again, it draws the newest minute at its new size.
    void aHiddenChartBuildsOnlyOnceShown()
    {
        Client client({node(1, QStringLiteral("香港 01"), QStringLiteral("香港"), 1)});
        QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        client.state.setClock([&] { return now; });
        client.controller.now = [&] { return now; };
        client.state.setTickInterval(std::chrono::milliseconds(1));
        client.state.setProxyMode(AppState::kDirectMode);
        runSync(client.state.loadNodes());
        runSync(client.state.setConnected(true));

        QQuickItem panel;
        SpeedChart chart(&panel);
        chart.setSize(QSizeF(300, 100));
        chart.setState(&client.state);
        panel.setVisible(false);
        const int rebuilds = chart.rebuildCount();
        client.controller.uplinkStep = 4096;
        client.controller.downlinkStep = 65536;
        for (int i = 0; i < 3; ++i) {
            now = now.addSecs(5);
            runSync(client.state.syncProxyStatus());
            const int ticks = client.state.proxyTickCount();
            QTRY_VERIFY(client.state.proxyTickCount() > ticks + 2);
        }
        QCOMPARE(chart.rebuildCount(), rebuilds);
        chart.setSize(QSizeF(200, 80));
        QCOMPARE(chart.rebuildCount(), rebuilds);

        panel.setVisible(true);
        QCOMPARE(chart.rebuildCount(), rebuilds + 1);
        const auto &meter = client.state.trafficMeter();
        const double top = SpeedChartPath::scaleTop(meter.uplinkHistory(), meter.downlinkHistory(), 16 * 1024);
        QCOMPARE(chart.downlinkPath(),
                 SpeedChartPath::build(meter.downlinkHistory(), top, QSizeF(200, 76), TrafficMeter::kHistoryLength).translated(0, 2));

        // Resized while hidden, with no new data: built again for the new size.
        client.state.setTickInterval(std::chrono::hours(1));
        panel.setVisible(false);
        chart.setSize(QSizeF(120, 60));
        panel.setVisible(true);
        QCOMPARE(chart.downlinkPath(),
                 SpeedChartPath::build(meter.downlinkHistory(), top, QSizeF(120, 56), TrafficMeter::kHistoryLength).translated(0, 2));
    }
};

QTEST_MAIN(TrafficSpeedTest)
#include "tst_traffic_speed.moc"
