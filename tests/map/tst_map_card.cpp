/*
 * Runs the map card's parts in real windows: the state object that switches between a detailed and
 * a lightweight picture, the view that turns mouse, touch and keys into camera moves, and the
 * vector layer that keeps painted pictures as textures. The view reports gestures as event kinds;
 * a card state joined to it by setMap turns them into lightweight(), which the tests pass on to
 * the layer by hand. Outlines come from a _GeoCache, shared or built on the spot. Much is timed or
 * painted on a pool thread, so tests wait for a condition, signal or frame before they compare.
 */
#include "app/app_scope.h"
#include "components/leaflet_geo_cache.h"
#include "components/leaflet_map_card.h"
#include "components/leaflet_map_view.h"
#include "components/leaflet_vector_layer.h"
#include "components/shadow_image_provider.h"
#include "dashboard_fixture.h"
#include "run_sync.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace DashboardFixture;

namespace {

using Kind = LeafletMapView::EventKind;

// A map view alone in a window, `at` from its corner.
struct MapWindow
{
    // The window grows by twice `at`, which leaves the same border on opposite sides: a 640 by 400
    // view at (48, 32) sits in a 736 by 464 window. layerShowsThePaintersPicture searches that
    // border for stray drawing.
    MapWindow(QSize size = {640, 400}, QPoint at = {})
    {
        window.resize(size + QSize(2 * at.x(), 2 * at.y()));
        // The border strips are compared with this white at tolerance 0, so another colour here
        // would fail them.
        window.setColor(Qt::white);
        view = new LeafletMapView(window.contentItem());
        view->setPosition(at);
        view->setSize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QQuickWindow window;
    LeafletMapView *view = nullptr;
};

// Turns the recorded mapEvent emissions into plain ints in the order they came, so that a whole
// gesture can be compared with one list, such as MoveStart then MoveEnd.
QList<int> kinds(const QSignalSpy &spy)
{
    QList<int> list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).value<Kind>();
    return list;
}

// Share of pixels whose channels differ by more than `tolerance`.
double mismatch(const QImage &a, const QImage &b, int tolerance)
{
    // Pictures of different sizes count as wholly different, so callers need no size check of
    // their own. The division at the end needs pictures of at least one pixel.
    if (a.size() != b.size())
        return 1;
    qint64 bad = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // One channel too far off is enough: with a tolerance of 3, a red of 100 against 103
            // still matches, while 100 against 104 makes the pixel bad even if green and blue are
            // equal.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++bad;
        }
    }
    return double(bad) / (a.width() * a.height());
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, initTestCase first, and runs
// a slot once per row of the slot named after it with _data. Tests build their own windows, cards
// and layers; what outlives a test is the shared outline cache, and AppScope, which
// cardFollowsTheState sets back to null.
class TestMapCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // keyStepsReusePictures and layerShowsThePaintersPicture tell their layers setGeoReady(true)
    // without starting a load, so the outlines must be there before they run.
    void initTestCase()
    {
        // The card's shared outlines, loaded once for the tests that draw.
        runSync(_GeoCache::shared().ensureLoaded());
    }

    // A `given` of -1 stands for no height asked for, and the window decides. The rows for 700 and
    // 699 sit on both sides of a step, where one pixel less takes the map from 410 to 360. In the
    // last row 250 wins over the 540 that the same window gives in the first.
    void heightRule_data()
    {
        QTest::addColumn<double>("windowHeight");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("height");
        QTest::newRow("1000 high") << 1000.0 << -1.0 << 540.0;
        QTest::newRow("750 high") << 750.0 << -1.0 << 420.0;
        QTest::newRow("700 high") << 700.0 << -1.0 << 410.0;
        QTest::newRow("699 high") << 699.0 << -1.0 << 360.0;
        QTest::newRow("given") << 1000.0 << 250.0 << 250.0;
    }
    void heightRule()
    {
        QFETCH(double, windowHeight);
        QFETCH(double, given);
        QFETCH(double, height);
        QCOMPARE(LeafletMapCardState::mapHeight(windowHeight, given), height);
    }

    // Moving switches to the lightweight picture at once; detail returns
    // 140 ms after the last movement ends, and a new movement cancels that.
    void lightweightWhileMoving()
    {
        LeafletMapCardState card;
        // False means that the camera moved without a gesture, which leaves the detailed picture
        // in place.
        card.handlePositionChanged(false);
        QVERIFY(!card.lightweight());
        card.handlePositionChanged(true);
        QVERIFY(card.lightweight());

        card.handleMapEvent(Kind::MoveEnd);
        QVERIFY(card.lightweight());
        QVERIFY(card.restorePending());
        card.handleMapEvent(Kind::MoveStart); // a second drag within the wait
        QVERIFY(!card.restorePending());
        // Twice the delay gives a restore that was still running time to fire, so a card that is
        // lightweight after it proves that MoveStart really stopped the timer.
        QTest::qWait(2 * LeafletMapCardState::kRestoreDelayMs);
        QVERIFY(card.lightweight());

        // The spy is made while the card is lightweight, so it sees just the way back: one change,
        // one signal.
        QSignalSpy changes(&card, &LeafletMapCardState::lightweightChanged);
        card.handleMapEvent(Kind::MoveEnd);
        QTRY_VERIFY(!card.lightweight());
        QCOMPARE(changes.count(), 1);
    }

    // 99 lies outside the known kinds and must neither switch the picture nor arm the restore. The
    // end kinds come here without a start before them; they leave the card detailed and still arm
    // it.
    void eventKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("enters");
        QTest::newRow("move start") << int(Kind::MoveStart) << true;
        QTest::newRow("fling start") << int(Kind::FlingAnimationStart) << true;
        QTest::newRow("double tap start") << int(Kind::DoubleTapZoomStart) << true;
        QTest::newRow("move end") << int(Kind::MoveEnd) << false;
        QTest::newRow("fling end") << int(Kind::FlingAnimationEnd) << false;
        QTest::newRow("no fling") << int(Kind::FlingAnimationNotStarted) << false;
        QTest::newRow("double tap end") << int(Kind::DoubleTapZoomEnd) << false;
        QTest::newRow("unknown") << 99 << false;
    }
    void eventKinds()
    {
        QFETCH(int, kind);
        QFETCH(bool, enters);
        LeafletMapCardState card;
        card.handleMapEvent(kind);
        QCOMPARE(card.lightweight(), enters);
        // The end kinds are picked out by range, so this leans on the numeric order of the enum:
        // the two starts inside the range are excluded by name, and MoveStart has to lie outside
        // it.
        const bool ends = kind >= Kind::MoveEnd && kind <= Kind::DoubleTapZoomEnd && kind != Kind::FlingAnimationStart
            && kind != Kind::DoubleTapZoomStart;
        QCOMPARE(card.restorePending(), ends);
    }

    void resetDuringTheWait()
    {
        MapWindow map;
        LeafletMapCardState card;
        card.setMap(map.view);
        // One panBy reports both the start and the end of a movement, so the card is lightweight
        // with its restore pending straight away. The move after it only takes the camera off its
        // default place, to give the reset something to change.
        map.view->panBy(120, -40);
        QVERIFY(card.lightweight());
        QVERIFY(card.restorePending());
        map.view->move(10, 20, 4);

        QSignalSpy camera(map.view, &LeafletMapView::cameraChanged);
        card.resetView();
        QVERIFY(!card.lightweight());
        QVERIFY(!card.restorePending());
        QCOMPARE(map.view->centerLatitude(), 35.0);
        QCOMPARE(map.view->centerLongitude(), 105.0);
        QCOMPARE(map.view->zoom(), 2.5);
        // Centre and zoom change under a single signal, so no listener sees the new centre with
        // the old zoom.
        QCOMPARE(camera.count(), 1);
        QCOMPARE(camera.at(0).at(0).toBool(), false); // not a gesture: stays detailed
        QTest::qWait(2 * LeafletMapCardState::kRestoreDelayMs);
        QVERIFY(!card.lightweight());
    }

    // Deletes the card between MoveEnd and the restore that it armed. The wait then gives a late
    // callback its chance to run; the QPointer has become null with the destruction of the object.
    void removedCardWithPendingRestore()
    {
        auto *card = new LeafletMapCardState;
        QPointer<LeafletMapCardState> guard(card);
        card->handleMapEvent(Kind::MoveStart);
        card->handleMapEvent(Kind::MoveEnd);
        delete card;
        QTest::qWait(2 * LeafletMapCardState::kRestoreDelayMs); // nothing fires into a gone card
        QVERIFY(!guard);
    }

    // Ready means that the load is over, not that it worked. After missing files worldRings()
    // still points to a list, an empty one, so it can be dereferenced without a null check.
    void failedOutlinesStillShowTheMap()
    {
        _GeoCache broken({QStringLiteral("/nonexistent/world.geojson"), QStringLiteral("/nonexistent/p.geojson")});
        LeafletMapCardState card;
        card.start(&broken);
        QTRY_VERIFY(card.geoReady());
        QVERIFY(broken.worldRings()->empty());
    }

    // Dragging, the wheel, double clicks and keys.
    void gestures()
    {
        MapWindow map;
        LeafletMapView *view = map.view;
        QSignalSpy events(view, &LeafletMapView::mapEvent);
        QSignalSpy camera(view, &LeafletMapView::cameraChanged);

        // The whole drag, ten moves of 10 px, has to come out as one MoveStart and one MoveEnd,
        // however many camera changes it makes. The last camera change carries true, the mark of a
        // gesture.
        QTest::mousePress(&map.window, Qt::LeftButton, {}, QPoint(300, 200));
        for (int x = 310; x <= 400; x += 10)
            QTest::mouseMove(&map.window, QPoint(x, 200));
        QTest::mouseRelease(&map.window, Qt::LeftButton, {}, QPoint(400, 200));
        QCOMPARE(kinds(events), (QList<int>{Kind::MoveStart, Kind::MoveEnd}));
        QVERIFY(camera.count() > 0);
        QVERIFY(camera.constLast().at(0).toBool());
        QVERIFY(view->centerLongitude() < 105.0); // dragged east shows the west
        QCOMPARE(view->zoom(), 2.5);

        events.clear();
        const double longitude = view->centerLongitude();
        // One wheel notch over the map must change neither zoom nor centre and must report
        // nothing. sendEvent delivers before it returns, so the state can be compared without
        // waiting.
        QWheelEvent wheel(QPointF(300, 200), QPointF(300, 200), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&map.window, &wheel);
        QCOMPARE(view->zoom(), 2.5);
        QCOMPARE(view->centerLongitude(), longitude);
        QVERIFY(events.isEmpty());

        // (320, 200) is the middle of the 640 by 400 view. The zoom runs as an animation, so both
        // its target of 2.5 + 1 and the closing event are waited for.
        QTest::mouseDClick(&map.window, Qt::LeftButton, {}, QPoint(320, 200));
        QTRY_COMPARE(view->zoom(), 3.5);
        QTRY_COMPARE(kinds(events), (QList<int>{Kind::DoubleTapZoomStart, Kind::DoubleTapZoomEnd}));

        events.clear();
        view->forceActiveFocus();
        QTest::keyClick(&map.window, Qt::Key_Right);
        QVERIFY(view->centerLongitude() > longitude);
        QTest::keyClick(&map.window, Qt::Key_Plus);
        QCOMPARE(view->zoom(), 4.5);
        QTest::keyClick(&map.window, Qt::Key_Minus);
        QTest::keyClick(&map.window, Qt::Key_Minus);
        QCOMPARE(view->zoom(), 2.5);
        // Right, Plus, Minus and Minus are a movement each, which makes four starts, while the
        // zoom goes from 3.5 to 4.5, 3.5 and 2.5.
        QCOMPARE(kinds(events).count(Kind::MoveStart), 4);

        // Within the limits only; the controller's move is no gesture.
        camera.clear();
        events.clear();
        // The arguments are latitude, longitude and zoom. The zoom of 9 is cut to the upper limit
        // of 6.
        view->move(0, 500, 9);
        QCOMPARE(view->zoom(), 6.0);
        QCOMPARE(view->centerLongitude(), 500.0); // the position itself is unbounded
        QCOMPARE(camera.constLast().at(0).toBool(), false);
        // At the limit a double click has nowhere to go and must stay silent: a start event would
        // make the card lightweight for a zoom that never happens.
        QTest::mouseDClick(&map.window, Qt::LeftButton, {}, QPoint(320, 200));
        QCOMPARE(view->zoom(), 6.0);
        QVERIFY(events.isEmpty());
    }

    // A movement that starts while the double-click zoom runs ends the zoom
    // first: every start has its end, and detail comes back.
    void movementDuringDoubleClickZoom_data()
    {
        // The number selects the case of the switch in the test and is also the index of its
        // expected zoom, so rows, cases and the `zooms` list have to keep the same order.
        QTest::addColumn<int>("movement");
        QTest::newRow("arrow key") << 0;
        QTest::newRow("short drag") << 1;
        QTest::newRow("plus key") << 2;
        QTest::newRow("controller move") << 3;
    }
    void movementDuringDoubleClickZoom()
    {
        QFETCH(int, movement);
        MapWindow map;
        LeafletMapCardState card;
        card.setMap(map.view);
        QSignalSpy events(map.view, &LeafletMapView::mapEvent);
        map.view->forceActiveFocus();

        QSignalSpy camera(map.view, &LeafletMapView::cameraChanged);
        QElapsedTimer sinceClick;
        sinceClick.start();
        QTest::mouseDClick(&map.window, Qt::LeftButton, {}, QPoint(320, 200));
        QVERIFY(map.view->moving());
        // The movement begins once the zoom is under way.
        QVERIFY(camera.wait(1000));
        QVERIFY(map.view->moving());
        switch (movement) {
        case 0:
            QTest::keyClick(&map.window, Qt::Key_Left);
            break;
        case 1:
            QTest::mousePress(&map.window, Qt::LeftButton, {}, QPoint(300, 200));
            for (int x = 310; x <= 360; x += 10)
                QTest::mouseMove(&map.window, QPoint(x, 200));
            QTest::mouseRelease(&map.window, Qt::LeftButton, {}, QPoint(360, 200));
            break;
        case 2:
            QTest::keyClick(&map.window, Qt::Key_Plus);
            break;
        case 3:
            map.view->move(10, 20, 2);
            break;
        }
        // The zoom reached its target before the next movement began.
        const QList<double> zooms{3.5, 3.5, 4.5, 2.0};
        // The double click leads from 2.5 to 3.5. The arrow and the drag keep that, Plus adds one
        // for 4.5, and the controller's move sets 2 outright. A zoom cut off half way would leave
        // a value in between.
        QCOMPARE(map.view->zoom(), zooms.at(movement));
        // Until past the animation's own end: a zoom left running would move
        // the camera again and end a second time.
        QTRY_VERIFY(!map.view->moving());
        // Timed from the double click and not from the movement, because that is when the
        // animation began.
        QTRY_VERIFY(sinceClick.elapsed() > LeafletMapView::kDoubleTapZoomMs + 100);
        QTRY_VERIFY(!card.lightweight());
        QCOMPARE(map.view->zoom(), zooms.at(movement));
        const QList<int> seen = kinds(events);
        // Compared with each other and not with a fixed number, since the controller's move
        // reports no movement events at all and gives 0 and 0.
        QCOMPARE(seen.count(Kind::MoveStart), seen.count(Kind::MoveEnd));
        QCOMPARE(seen.count(Kind::DoubleTapZoomStart), 1);
        QCOMPARE(seen.count(Kind::DoubleTapZoomEnd), 1);
        // The zoom's end has to be the second event, directly after its start and ahead of the
        // MoveStart of the movement that cut in.
        QCOMPARE(seen.at(1), int(Kind::DoubleTapZoomEnd));
    }

    // Two quick taps close together zoom in one step, like a double click.
    void touchDoubleTap_data()
    {
        // The first tap is at (320, 200), so (322, 201) is a near miss that still counts and (500,
        // 300) is too far away. The slow row adds 150 ms to the platform's own double-click
        // interval, which keeps it too slow under any setting of it.
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<int>("pause");
        QTest::addColumn<double>("zoom");
        QTest::newRow("double tap") << QPoint(322, 201) << 50 << 3.5;
        QTest::newRow("taps far apart") << QPoint(500, 300) << 50 << 2.5;
        QTest::newRow("taps too slow") << QPoint(322, 201) << QGuiApplication::styleHints()->mouseDoubleClickInterval() + 150
                                       << 2.5;
    }
    void touchDoubleTap()
    {
        QFETCH(QPoint, second);
        QFETCH(int, pause);
        QFETCH(double, zoom);
        MapWindow map;
        std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
        QTest::touchEvent(&map.window, screen.get()).press(0, QPoint(320, 200));
        QTest::touchEvent(&map.window, screen.get()).release(0, QPoint(320, 200));
        QTest::qWait(pause);
        QTest::touchEvent(&map.window, screen.get()).press(0, second);
        QTest::touchEvent(&map.window, screen.get()).release(0, second);
        // A fixed wait, because two rows expect that nothing happens: a QTRY_COMPARE on the
        // unchanged 2.5 would pass at once, before a wrong zoom could begin.
        QTest::qWait(400);
        QCOMPARE(map.view->zoom(), zoom);
        QVERIFY(!map.view->moving());
    }

    // The focus ring is for the keyboard: Tab shows it, a click does not,
    // and keys used after a click do.
    void keyboardFocus()
    {
        MapWindow map;
        LeafletMapView *view = map.view;
        QTest::mouseClick(&map.window, Qt::LeftButton, {}, QPoint(300, 200));
        QVERIFY(view->hasActiveFocus());
        QVERIFY(!view->keyboardFocus());
        // The click has already given the view the focus, so no focus change comes with this key;
        // the key press itself has to turn the ring on.
        QTest::keyClick(&map.window, Qt::Key_Up);
        QVERIFY(view->keyboardFocus());
        QTest::mouseClick(&map.window, Qt::LeftButton, {}, QPoint(300, 200));
        QVERIFY(!view->keyboardFocus());

        // The focus is dropped first, so that the next call gives it anew and the view gets to see
        // the Tab reason.
        view->setFocus(false);
        QVERIFY(!view->hasActiveFocus());
        view->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(view->keyboardFocus());
        // Losing the focus must clear keyboardFocus even when it leaves by Tab. `other` is
        // declared after `map` and is therefore destroyed before the window it sits in.
        QQuickItem other(map.window.contentItem());
        other.forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(!view->hasActiveFocus());
        QVERIFY(!view->keyboardFocus());
    }

    // Arrow keys, each a movement of its own (lightweight, then detail
    // again): two steps reuse both the detailed and the lightweight picture.
    void keyStepsReusePictures()
    {
        MapWindow map({1012, 298});
        auto *layer = new LeafletVectorLayer(map.view);
        layer->setSize(map.view->size());
        layer->setGeoReady(true);
        LeafletMapCardState card;
        card.setMap(map.view);
        // Nothing else joins card and layer here: this connection passes the mode on. With `layer`
        // as its context it ends when the layer does.
        connect(&card, &LeafletMapCardState::lightweightChanged, layer, [&] { layer->setLightweight(card.lightweight()); });
        QSignalSpy frames(&map.window, &QQuickWindow::frameSwapped);
        QVERIFY(frames.wait(1000));
        map.view->forceActiveFocus();
        // Read after the first frame, so that the detailed picture painted for it is already
        // counted.
        const int before = layer->paintCounts().base;
        for (int step = 0; step < 2; ++step) {
            QTest::keyClick(&map.window, Qt::Key_Right);
            QVERIFY(frames.wait(1000));
            QTRY_VERIFY(!card.lightweight());
            // An idle window swaps no frames. update() asks for one, without which the wait below
            // would run out.
            layer->update();
            QVERIFY(frames.wait(1000)); // detail drawn
            // Any picture painted ahead is taken up by the frame after it is ready.
            QTRY_COMPARE(layer->paintCounts().baseAhead, layer->paintCounts().aheadStarted);
            layer->update();
            QVERIFY(frames.wait(1000));
        }
        // The first step paints a lightweight picture and then returns to the detailed one it had;
        // the second step finds both. Without any reuse two steps would paint four.
        QCOMPARE(layer->paintCounts().base, before + 1); // the first lightweight picture only
    }

    // A card that showed the empty lists of a failed load takes up the
    // outlines once a later load (another card's) succeeds.
    void laterLoadReachesShownMaps()
    {
        // Only the world file exists at the first load. The missing provinces make the load fail
        // as a whole, so the layer gets an empty world list although that file could be read.
        QTemporaryDir dir;
        const _GeoCache::Sources sources{dir.filePath("world.geojson"), dir.filePath("provinces.geojson")};
        // GeoJSON writes longitude before latitude and closes a ring by repeating its first point.
        // This is one polygon with one ring, hence the size of 1 expected for both lists at the
        // end.
        const QByteArray triangle = R"({"features":[{"geometry":{"type":"Polygon","coordinates":[[[20,10],[21,10],[21,11],[20,10]]]}}]})";
        QFile world(sources.world);
        QVERIFY(world.open(QIODevice::WriteOnly));
        world.write(triangle);
        world.close();
        _GeoCache cache(sources);

        LeafletMapCardState card;
        LeafletVectorLayer layer;
        layer.setCache(&cache);
        connect(&card, &LeafletMapCardState::geoReadyChanged, &layer, [&] { layer.setGeoReady(card.geoReady()); });
        card.start(&cache);
        QTRY_VERIFY(card.geoReady());
        QVERIFY(cache.failed());
        QVERIFY(layer.painter().input().worldRings->empty());

        QFile provinces(sources.provinces);
        QVERIFY(provinces.open(QIODevice::WriteOnly));
        provinces.write(triangle);
        provinces.close();
        // A failed load is not final: this call reads the files again. The test does not touch the
        // card or the layer afterwards, so the new lists have to reach the layer on their own.
        runSync(cache.ensureLoaded()); // another card
        QVERIFY(!cache.failed());
        QTRY_COMPARE(layer.painter().input().worldRings->size(), size_t(1));
        // Compared without a wait of its own, so the province outlines must arrive together with
        // the world's.
        QCOMPARE(layer.painter().input().provinceRings->size(), size_t(1));
    }

    // The cached textures show exactly what the painter paints for the view,
    // where the view is and nowhere else, also after the view left the cached
    // margin, in both modes and zooms.
    void layerShowsThePaintersPicture()
    {
        // Away from the corner, since at (0, 0) a layer that ignored the view's position would
        // still pass.
        const QPoint at(48, 32);
        MapWindow map({640, 400}, at);
        auto *layer = new LeafletVectorLayer(map.view);
        layer->setSize(map.view->size());
        layer->setGeoReady(true);
        // The nodes differ in what the dots have to show: two measured latencies, one node without
        // a result and one with -1, which stands for unreachable.
        auto nodes = std::make_shared<const MapNodeList>(
            MapNodeList{{"1", "HK", 40}, {"2", "JP", 250}, {"3", "US", std::nullopt}, {"4", "DE", -1}});
        layer->setNodes(nodes, QStringLiteral("1"), 1);

        // A picture painted ahead reaches the screen some frames after the change.
        const auto check = [&](const char *what) {
            QImage window;
            QImage shown;
            // The image is not filled beforehand, so the painter has to cover each pixel itself,
            // background included, for the comparison to hold.
            QImage expected(map.view->size().toSize(), QImage::Format_RGB32);
            {
                QPainter p(&expected);
                layer->painter().paint(p);
            }
            double bad = 1;
            QElapsedTimer waited;
            waited.start();
            // 0.2 % of the view's 256000 pixels is 512. The camera rests meanwhile, so the
            // expected picture stays valid while the window is grabbed again every 30 ms, until it
            // matches or five seconds have passed.
            while (bad > 0.002 && waited.elapsed() < 5000) {
                QTest::qWait(30);
                window = map.window.grabWindow().convertToFormat(QImage::Format_RGB32);
                shown = window.copy(QRect(at, map.view->size().toSize()));
                bad = mismatch(shown, expected, 3);
            }
            // The strips are 32 px high above and below the view and 48 px wide beside it. They
            // must be white to the last pixel, which catches a texture drawn past the view's edge.
            for (const QRect &around : {QRect(0, 0, window.width(), at.y()), QRect(0, 0, at.x(), window.height()),
                                        QRect(0, at.y() + shown.height(), window.width(), at.y()),
                                        QRect(at.x() + shown.width(), 0, at.x(), window.height())}) {
                QImage blank(around.size(), QImage::Format_RGB32);
                blank.fill(Qt::white);
                QVERIFY2(mismatch(window.copy(around), blank, 0) == 0, what);
            }
            if (bad > 0.002) {
                shown.save(QStringLiteral("layer-shown.png"));
                expected.save(QStringLiteral("layer-expected.png"));
            }
            QVERIFY2(bad <= 0.002, qPrintable(QStringLiteral("%1: %2 % of pixels differ").arg(what).arg(bad * 100)));
        };
        check("start");
        map.view->panBy(90, 30);
        // The painter has to know the new camera as soon as the pan returns, since check() paints
        // its expected picture from that input.
        QCOMPARE(layer->painter().input().camera.center, map.view->camera().center);
        check("small pan");
        // A long drag a frame at a time (lightweight, as while moving) never
        // waits for a picture painted in the frame: each one it needs is
        // painted ahead on a pool thread.
        layer->setLightweight(true);
        const LeafletVectorLayer::PaintCounts beforePan = layer->paintCounts();
        QSignalSpy frames(&map.window, &QQuickWindow::frameSwapped);
        // 60 steps of 12 px make 720 px, more than the view's width of 640, so the camera leaves
        // the margin of a cached picture several times. A frame is awaited after each step, as in
        // a real drag.
        for (int i = 0; i < 60; ++i) {
            map.view->panBy(-12, 3);
            QVERIFY(frames.wait(1000));
        }
        check("a long pan in small steps");
        const LeafletVectorLayer::PaintCounts afterPan = layer->paintCounts();
        QCOMPARE_GE(afterPan.base - beforePan.base, 3);
        // The first lightweight one too: the detailed picture stands in for it.
        QCOMPARE(afterPan.baseAhead - beforePan.baseAhead, afterPan.base - beforePan.base);
        layer->setLightweight(false);
        check("detailed again");
        // No frame is awaited between these four pans, 800 px together, so the camera jumps clear
        // of the cached picture instead of gliding out of it.
        for (int i = 0; i < 4; ++i)
            map.view->panBy(-200, 0);
        check("beyond the margin, across the date line");
        layer->setLightweight(true);
        check("lightweight");
        map.view->move(30, 120, 4.5);
        layer->setLightweight(false);
        check("zoom 4.5 detailed");
        layer->setNodes(nodes, QStringLiteral("2"), 2);
        check("another selection");

        // A latency result repaints the dots, not the routes; a node that
        // moves to another country repaints both.
        const LeafletVectorLayer::PaintCounts before = layer->paintCounts();
        layer->setNodes(std::make_shared<const MapNodeList>(
                            MapNodeList{{"1", "HK", 400}, {"2", "JP", 250}, {"3", "US", 90}, {"4", "DE", -1}}),
                        QStringLiteral("2"), 3);
        // check() comes before the counters are compared because it returns only once the window
        // shows the new picture, or the test has failed.
        check("new latencies");
        QCOMPARE(layer->paintCounts().routes, before.routes);
        QCOMPARE(layer->paintCounts().nodes, before.nodes + 1);
        // Pictures go by look: HK's new one (red) is painted, while US takes
        // the picture HK had (green).
        QCOMPARE(layer->paintCounts().dotPictures, before.dotPictures + 1);
        const int routesBefore = layer->paintCounts().routes;
        // Node 3 alone changes, from US to SG with the same latency of 90, so the extra routes
        // painting can come only from the country.
        layer->setNodes(std::make_shared<const MapNodeList>(
                            MapNodeList{{"1", "HK", 400}, {"2", "JP", 250}, {"3", "SG", 90}, {"4", "DE", -1}}),
                        QStringLiteral("2"), 4);
        check("a node in another country");
        QCOMPARE(layer->paintCounts().routes, routesBefore + 1);
        // A pan beyond the base picture's margin leaves the dots as they are.
        const LeafletVectorLayer::PaintCounts beforePanning = layer->paintCounts();
        map.view->panBy(250, 60);
        check("dots moved, not painted");
        QCOMPARE(layer->paintCounts().nodes, beforePanning.nodes);
        QCOMPARE(layer->paintCounts().dotPictures, beforePanning.dotPictures);
    }

    // The card through the application state: spinner, then the map; the
    // ticker does not rebuild it.
    void cardFollowsTheState()
    {
        // Port 0 lets the system pick a free port. Both nodes point to it, so there is something
        // listening when their latency is measured.
        QTcpServer listening;
        QVERIFY(listening.listen(QHostAddress::LocalHost, 0));
        Client client({node(1, QStringLiteral("东京 01"), QStringLiteral("日本"), listening.serverPort()),
                       node(2, QStringLiteral("香港 02"), QStringLiteral("香港"), listening.serverPort())});
        // The state is provided before the QML card is created and withdrawn after card.reset() at
        // the end, so the card has it for its whole life.
        AppScope::provide(&client.state);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine takes ownership of the image provider, which is why nothing here deletes it.
        engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Veyra/components/LeafletMapCard.qml")));
        std::unique_ptr<QQuickItem> card(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(card, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(800, 420);
        // This makes the window show the card but does not hand it over: the unique_ptr remains
        // its owner.
        card->setParentItem(window.contentItem());
        card->setSize(QSizeF(800, 420));
        window.show();

        auto *title = card->findChild<QQuickItem *>(QStringLiteral("mapTitle"));
        auto *latency = card->findChild<QQuickItem *>(QStringLiteral("mapLatency"));
        auto *state = card->findChild<LeafletMapCardState *>(QStringLiteral("mapCardState"));
        QVERIFY(title && latency && state);
        QTRY_VERIFY(state->geoReady());
        auto *mapView = card->findChild<LeafletMapView *>(QStringLiteral("leafletMap"));
        QVERIFY(mapView->isVisible());
        // The focus ring: not for a click, for Tab.
        auto *ring = card->findChild<QQuickItem *>(QStringLiteral("mapFocusRing"));
        QVERIFY(ring && !ring->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(400, 300));
        QVERIFY(mapView->hasActiveFocus());
        QVERIFY(!ring->isVisible());
        mapView->setFocus(false);
        mapView->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(ring->isVisible());
        // No nodes are loaded yet, so the title says that no node is selected and the latency
        // shows two dashes.
        QCOMPARE(title->property("text").toString(), QStringLiteral("未选择节点"));
        QCOMPARE(latency->property("text").toString(), QStringLiteral("--"));

        runSync(client.state.loadNodes());
        // Both nodes answer; wait for their latencies.
        QTRY_VERIFY(std::all_of(client.state.nodes().data()->begin(), client.state.nodes().data()->end(),
                                [](const auto &n) { return n->latencyMs.has_value(); }));
        client.state.selectNode(QStringLiteral("2"));
        QCOMPARE(title->property("text").toString(), QStringLiteral("香港 02"));

        auto *selector = card->findChild<MapSnapshotSelector *>();
        QVERIFY(selector);
        // Created after the selection, so that the rebuild caused by it is not counted. From here
        // a notification without a changed value must cause none.
        QSignalSpy rebuilds(selector, &MapSnapshotSelector::valueChanged);
        client.state.notify(); // a ticker notification
        QCOMPARE(rebuilds.count(), 0);
        // Index 1 is node 2, the selected one. Its latency is written into the existing node
        // object, so the list and its pointers stay the same and the selector has to notice the
        // value.
        client.state.nodes().data()->at(1)->latencyMs = 42;
        client.state.notify();
        QCOMPARE(rebuilds.count(), 1);
        QCOMPARE(latency->property("text").toString(), QStringLiteral("42ms"));
        card.reset();
        AppScope::provide(nullptr);
    }

    // Equality covers title, latency, selected node and signature. With the node list left out,
    // two snapshots that differ in their nodes are unequal only if the signature or another of
    // these fields differs too, so the signature has to follow the nodes.
    void snapshotEquality()
    {
        _MapSnapshot a;
        a.title = QStringLiteral("东京");
        a.latencyMs = 80;
        a.selectedNodeId = QStringLiteral("3");
        a.signature = 7;
        _MapSnapshot b = a;
        b.nodes = std::make_shared<const MapNodeList>(MapNodeList{{"9", "JP", 1}});
        QVERIFY(a == b); // nodes are not compared
        QCOMPARE(qHash(a), qHash(b));
        // Each function changes one field of a fresh copy, so a field missing from the comparison
        // is caught on its own.
        for (const auto &change : std::vector<std::function<void(_MapSnapshot &)>>{
                 [](auto &s) { s.title = QStringLiteral("大阪"); }, [](auto &s) { s.latencyMs.reset(); },
                 [](auto &s) { s.selectedNodeId.reset(); }, [](auto &s) { s.signature = 8; }}) {
            _MapSnapshot c = a;
            change(c);
            QVERIFY(!(a == c));
        }
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header; without it the class has no meta-object to link against.
QTEST_MAIN(TestMapCard)
#include "tst_map_card.moc"
