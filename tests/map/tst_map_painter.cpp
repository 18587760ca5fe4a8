/*
 * Checks the painter as a function from an Input to a MapScene, the list of what is to be drawn
 * and where, without a window or a pixel compared. A Scenario holds the settings that a test
 * varies, painterFor turns it into a painter over square outlines with known point counts, and the
 * tests read labels, land, dots, nodes, routes and grid lines from scene(). The static helpers for
 * arcs, dashes, copies and shortened text are called directly. The last test asks shouldRepaint
 * which changes of the input need a new picture.
 */
#include "components/leaflet_vector_painter.h"
#include "models/node_inference.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <set>

namespace {

// A square ring of `n` points (n - 1 sides walked evenly, then closed) around a centre.
GeoRing squareRing(GeoPoint center, double half, int n)
{
    // The corners run from south-west over south-east and north-east to north-west. `n` must be at
    // least 2: with 1 the loop adds nothing and front() would be called on an empty ring.
    GeoRing ring;
    const GeoPoint corners[] = {{center.latitude - half, center.longitude - half},
                                {center.latitude - half, center.longitude + half},
                                {center.latitude + half, center.longitude + half},
                                {center.latitude + half, center.longitude - half}};
    for (int i = 0; i < n - 1; ++i) {
        // `t` counts sides: its whole part picks the side and its fraction the place on it. With n
        // = 101 and i = 30, t is 1.2, a fifth of the way from corner 1 to corner 2. It stays below
        // 4, and the % 4 on the next corner leads the last side back to corner 0.
        const double t = 4.0 * i / (n - 1);
        const GeoPoint &a = corners[int(t) % 4];
        const GeoPoint &b = corners[(int(t) + 1) % 4];
        const double f = t - int(t);
        ring.push_back({a.latitude + (b.latitude - a.latitude) * f, a.longitude + (b.longitude - a.longitude) * f});
    }
    // The closing point is a copy of the first and the n-th in the ring, so the size is exactly
    // `n`, which the expected counts of landSteps rely on.
    ring.push_back(ring.front());
    return ring;
}

// The defaults put the camera on the middle of the world ring built by painterFor. At zoom 2.5 the
// world is 256 × 2^2.5, about 1448 px wide, against a view of 1280 px.
struct Scenario
{
    GeoPoint center{35.0, 105.0};
    double zoom = 2.5;
    QSizeF size{1280, 720};
    bool lightweight = false;
    MapNodeList nodes;
    std::optional<QString> selected;
    int worldRingPoints = 101;
    int provinceRingPoints = 101;
    std::vector<QRectF> keepOut;
};

// The ring around {35, 105} reaches 20° to each side and the province ring lies inside it, so both
// are in view for the default camera. Each call makes new shared lists, so two painters from the
// same Scenario still hold different ones.
_LeafletVectorPainter painterFor(const Scenario &s)
{
    _LeafletVectorPainter::Input input;
    input.camera.center = s.center;
    input.camera.zoom = s.zoom;
    input.camera.size = s.size;
    input.worldRings = std::make_shared<const GeoRings>(GeoRings{squareRing({35, 105}, 20, s.worldRingPoints)});
    input.provinceRings = std::make_shared<const GeoRings>(GeoRings{squareRing({32, 110}, 5, s.provinceRingPoints)});
    input.nodes = std::make_shared<const MapNodeList>(s.nodes);
    input.selectedNodeId = s.selected;
    input.highlightColor = QColor::fromRgba(0xFF18181B);
    input.lightweight = s.lightweight;
    input.keepOut = s.keepOut;
    return _LeafletVectorPainter(input);
}

// A set, so a country labelled on several copies of the world counts once; asking it for a code
// gives 0 or 1.
std::set<QString> labelled(const MapScene &scene)
{
    std::set<QString> codes;
    for (const auto &label : scene.labels)
        codes.insert(label.iso);
    return codes;
}

// Gives one entry per ring drawn, not per outline: a ring repeated on five copies of the world
// appears five times.
QList<int> landSizes(const MapScene &scene, bool province)
{
    QList<int> sizes;
    for (const auto &ring : scene.land) {
        if (ring.province == province)
            sizes << int(ring.points.size());
    }
    return sizes;
}

} // namespace

class TestMapPainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // XX has the same priority of 35 as IS, so priority alone cannot keep the placeholder
    // unlabelled; labelsByZoom shows the two treated differently at 3.4.
    void priorities()
    {
        QCOMPARE(_anchorPriority("CN"), 100);
        QCOMPARE(_anchorPriority("HK"), 75);
        QCOMPARE(_anchorPriority("KE"), 55);
        QCOMPARE(_anchorPriority("US-NY"), 28);
        QCOMPARE(_anchorPriority("XX"), 35);
        QCOMPARE(_anchorPriority("IS"), 35);
        QCOMPARE(_labelWidth({"US", "", {}}), 92.0);
        QCOMPARE(_labelWidth({"HK", "", {}}), 84.0);
        QCOMPARE(_labelWidth({"MY", "", {}}), 76.0);
        QCOMPARE(_labelWidth({"CA-VAN", "", {}}), 76.0);
    }

    // Which anchors are labelled, by zoom and mode; each case looks at an
    // anchor in the middle of the view.
    void labelsByZoom_data()
    {
        // The rows come in pairs around a limit: HK with its 75 is missing at 2.1 and named at
        // 2.5, IS with 35 is missing at 3.0 and named at 3.4, and US-NY with 28 changes between
        // 4.1 and 4.2. The lightweight rows show that a high zoom does not bring HK back while
        // moving.
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("lightweight");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<bool>("shown");
        QTest::newRow("2.1 top") << 2.1 << false << "CN" << true;
        QTest::newRow("2.1 high") << 2.1 << false << "HK" << false;
        QTest::newRow("2.5 high") << 2.5 << false << "HK" << true;
        QTest::newRow("2.5 middle") << 2.5 << false << "MY" << false;
        QTest::newRow("3.0 middle") << 3.0 << false << "KE" << true;
        QTest::newRow("3.0 other") << 3.0 << false << "IS" << false;
        QTest::newRow("3.4 other") << 3.4 << false << "IS" << true;
        QTest::newRow("3.4 placeholder") << 3.4 << false << "XX" << false;
        QTest::newRow("5 placeholder") << 5.0 << false << "XX" << false;
        QTest::newRow("3.4 city") << 3.4 << false << "US-NY" << false;
        QTest::newRow("4.1 city") << 4.1 << false << "US-NY" << false;
        QTest::newRow("4.2 city") << 4.2 << false << "US-NY" << true;
        QTest::newRow("lightweight 5 top") << 5.0 << true << "JP" << true;
        QTest::newRow("lightweight 5 high") << 5.0 << true << "HK" << false;
    }
    void labelsByZoom()
    {
        QFETCH(double, zoom);
        QFETCH(bool, lightweight);
        QFETCH(QString, iso);
        QFETCH(bool, shown);
        Scenario s;
        s.zoom = zoom;
        s.lightweight = lightweight;
        // Centred on the anchor itself, so that a missing label is due to zoom, mode or priority
        // and not to the edge of the view.
        s.center = GeoHelpers::coordForIso(iso);
        const _LeafletVectorPainter painter = painterFor(s);
        const MapScene scene = painter.scene();
        QCOMPARE(labelled(scene).count(iso) == 1, shown);
        if (shown && iso == QLatin1String("IS")) {
            const auto label = std::find_if(scene.labels.begin(), scene.labels.end(), [](const auto &l) { return l.iso == "IS"; });
            QCOMPARE(label->text, QStringLiteral("Iceland"));
            // The width is the 76 that _labelWidth gives to codes without a wider box, and with
            // the height of 20 the label's middle lies 10 px above the anchor.
            // collidingLabelsGiveWayByPriority builds on that half height.
            QCOMPARE(label->box.size(), QSizeF(76, 20));
            QCOMPARE(label->box.bottom(), painter._projectAbsolute({64.1, -21.9}).y()); // standing on the anchor
            QCOMPARE(label->pixelSize, 8);
        }
    }

    // No two labels the painter placed overlap, no node marker or pill of the
    // view lies on a label and every label lies whole in the view, at any
    // zoom from 1.5 to 5, over the panel simulator's nodes
    // (several per country), whichever node is selected and wherever the
    // camera looks; the placeholder anchor is never labelled.
    void labelsNeverCollide_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("lightweight");
        const QList<std::pair<const char *, GeoPoint>> centres{
            {"asia", {35.0, 105.0}}, {"europe", {50.0, 8.0}}, {"americas", {35.0, -95.0}}, {"hong kong", {22.3, 114.2}}};
        // Steps of 0.25 are exact in binary, so the comparisons with 2.5 and 4.5 below are
        // reliable and 5.0 itself is reached. That makes 15 zooms at 4 centres, 60 rows, and 8
        // more for the lightweight mode.
        for (double zoom = 1.5; zoom <= 5.0001; zoom += 0.25) {
            for (const auto &[name, centre] : centres) {
                QTest::addRow("%.2f %s", zoom, name) << zoom << centre.latitude << centre.longitude << false;
                if (zoom == 2.5 || zoom == 4.5)
                    QTest::addRow("%.2f %s moving", zoom, name) << zoom << centre.latitude << centre.longitude << true;
            }
        }
    }

    void labelsNeverCollide()
    {
        QFETCH(double, zoom);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(bool, lightweight);
        const GeoPoint center{latitude, longitude};
        // The simulator's node names, as the panel lists them.
        const QStringList names{
            "香港 01 | IPLC", "Hong Kong 02", "日本 东京 01", "Japan Osaka 02", "台湾 台北", "Singapore 01", "韩国 首尔",
            "美国 洛杉矶 01", "United States San Jose", "Canada Toronto", "巴西 圣保罗", "德国 法兰克福", "London UK",
            "United Kingdom 伦敦 02", "法国 巴黎", "Netherlands Amsterdam", "Russia Moscow", "俄罗斯 莫斯科 02",
            "土耳其 伊斯坦布尔", "Australia Sydney", "澳大利亚 悉尼 02", "迪拜 阿联酋", "印度 孟买", "越南 胡志明",
            "中国 深圳 中转", "备用线路 B", "实验节点"};
        MapNodeList nodes;
        // The ids count from 1, so "2" is the second Hong Kong node and "16" the Amsterdam one.
        // The latencies run from 0 to 520 and so pass through all the colour bands of
        // nodeColoursAndSelection.
        for (qsizetype i = 0; i < names.size(); ++i)
            nodes.push_back({QString::number(i + 1), NodeInference::isoFromName(names[i]), int(20 * i)});
        for (const std::optional<QString> &selected : {std::optional<QString>(), std::optional<QString>("2"), std::optional<QString>("16")}) {
            Scenario s;
            s.zoom = zoom;
            s.center = center;
            s.lightweight = lightweight;
            s.nodes = nodes;
            s.selected = selected;
            // The card's pills (current node, latency) and its reset button.
            s.keepOut = {QRectF(14, 14, 220, 50), QRectF(s.size.width() - 150, 14, 136, 46),
                         QRectF(s.size.width() - 52, s.size.height() - 52, 40, 40)};
            const MapScene scene = painterFor(s).scene();
            const QRectF view(QPointF(0, 0), s.size);
            // Each pair is looked at once, as the inner loop starts after `i`. QRectF::intersects
            // is false for boxes that merely touch, so labels may stand edge to edge.
            for (size_t i = 0; i < scene.labels.size(); ++i) {
                const auto &label = scene.labels[i];
                QVERIFY(label.iso != QLatin1String("XX"));
                QVERIFY2(view.contains(label.box), qPrintable(label.text + " cut at the view's edge"));
                for (const QRectF &piece : s.keepOut)
                    QVERIFY2(!label.box.intersects(piece), qPrintable(label.text + " under a pill"));
                for (size_t j = i + 1; j < scene.labels.size(); ++j)
                    QVERIFY2(!label.box.intersects(scene.labels[j].box),
                             qPrintable(label.text + " overlaps " + scene.labels[j].text));
                for (const auto &node : scene.nodes) {
                    // The square around the marker's centre is 28 px wide for the selected node
                    // and 10 px for the others, so selecting a node can push away a label that
                    // fitted before.
                    const double r = node.selected ? 14 : 5; // the selected node's halo
                    const QRectF marker(node.center.x() - r, node.center.y() - r, 2 * r, 2 * r);
                    QVERIFY2(!label.box.intersects(marker), qPrintable(label.text + " under node " + node.nodeId));
                }
            }
        }
    }

    // A label that would collide gives way to the higher priority: at 2.5
    // the top anchors are all named, and a node on an anchor lifts its label.
    void collidingLabelsGiveWayByPriority()
    {
        Scenario s;
        s.zoom = 2.5;
        const MapScene bare = painterFor(s).scene();
        // Run without nodes first, so that a missing name further down can be put down to the
        // selected HK node and not to the zoom.
        for (const char *top : {"CN", "IN", "JP"})
            QVERIFY2(labelled(bare).count(QString::fromLatin1(top)), top);
        s.nodes = {{"1", "HK", 10}};
        s.selected = "1";
        const _LeafletVectorPainter painter = painterFor(s);
        const MapScene scene = painter.scene();
        const auto hk = std::find_if(scene.labels.begin(), scene.labels.end(), [](const auto &l) { return l.iso == "HK"; });
        // The label may be dropped altogether, so only one that is present is measured. 14 is the
        // radius of the selected halo and 10 half the height of the label, so the two at most
        // touch.
        if (hk != scene.labels.end()) // named above or below its marker, never under it
            QVERIFY(qAbs(hk->box.center().y() - painter._projectAbsolute(GeoHelpers::coordForIso("HK")).y()) >= 14 + 10);
        for (const char *top : {"CN", "IN", "JP"})
            QVERIFY2(labelled(scene).count(QString::fromLatin1(top)), top);
    }

    // Point steps of the land by zoom and mode: a ring of 101 points keeps
    // every e-th point, the last one added when 100 is not a multiple of e.
    void landSteps_data()
    {
        // Worked out for 101 points, indices 0 to 100: every 3rd gives 0 to 99, 34 points, and the
        // last one makes 35. Every 8th gives 0 to 96, 13 points, and the last makes 14. Every 10th
        // ends on 100 by itself and stays at 11.
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("lightweight");
        QTest::addColumn<int>("worldPoints");
        QTest::addColumn<int>("provincePoints"); // -1: no province outlines
        QTest::newRow("2.1 detailed: every 3rd") << 2.1 << false << 35 << -1;
        QTest::newRow("2.5 detailed: every 2nd") << 2.5 << false << 51 << -1;
        QTest::newRow("3.0 detailed: all, provinces every 8th") << 3.0 << false << 101 << 14;
        QTest::newRow("3.4: provinces every 4th") << 3.4 << false << 101 << 26;
        QTest::newRow("4.2: provinces all") << 4.2 << false << 101 << 101;
        QTest::newRow("2.5 lightweight: every 10th") << 2.5 << true << 11 << -1;
        QTest::newRow("3.5 lightweight: every 6th") << 3.5 << true << 18 << -1;
    }
    void landSteps()
    {
        QFETCH(double, zoom);
        QFETCH(bool, lightweight);
        QFETCH(int, worldPoints);
        QFETCH(int, provincePoints);
        Scenario s;
        s.zoom = zoom;
        s.lightweight = lightweight;
        const MapScene scene = painterFor(s).scene();
        // A list of one entry: the next copies of the ring lie a whole world away, some 1097 px at
        // zoom 2.1, and the view reaches only 640 px from its middle, so they are not drawn.
        QCOMPARE(landSizes(scene, false), QList<int>{worldPoints});
        QCOMPARE(landSizes(scene, true), provincePoints < 0 ? QList<int>{} : QList<int>{provincePoints});
    }

    // A ring is thinned only if it has more points than three times the step. With step 10 this
    // one would shrink to the indices 0, 10, 20 and 24, hardly an outline any more.
    void smallRingsKeepEveryPoint()
    {
        Scenario s;
        s.zoom = 2.5;
        s.lightweight = true; // step 10, but 3 × 10 is not below 25 points
        s.worldRingPoints = 25;
        QCOMPARE(landSizes(painterFor(s).scene(), false), QList<int>{25});
    }

    // The same two nodes in both modes. Moving drops the route and the anchor dots below priority
    // 75 and halves the grid, but the nodes themselves stay.
    void lightweightDrawsNoRoutesAndFewDots()
    {
        Scenario s;
        s.zoom = 5;
        s.lightweight = true;
        s.center = GeoHelpers::coordForIso("HK");
        s.nodes = {{"1", "HK", 20}, {"2", "TW", 80}};
        const MapScene scene = painterFor(s).scene();
        QVERIFY(scene.routes.empty());
        QVERIFY(!scene.anchorDots.empty());
        for (const auto &dot : scene.anchorDots)
            QVERIFY2(_anchorPriority(dot.iso) >= 75, qPrintable(dot.iso));
        QCOMPARE(scene.nodes.size(), size_t(2));
        // Counted per copy, because the grid is repeated on each copy of the world and the number
        // of copies depends on the mode as well.
        QCOMPARE(scene.gridLines.size(), scene.copies.size() * 8); // 3 latitudes, 5 longitudes

        s.lightweight = false;
        const MapScene detailed = painterFor(s).scene();
        QCOMPARE(detailed.routes.size(), size_t(1));
        QVERIFY(std::any_of(detailed.anchorDots.begin(), detailed.anchorDots.end(),
                            [](const auto &dot) { return _anchorPriority(dot.iso) < 75; }));
        QCOMPARE(detailed.gridLines.size(), detailed.copies.size() * 16);
    }

    void routesNeedTwoNodesWithCountries_data()
    {
        // The country of two spaces is treated like the empty one. In the last row the blank node
        // stands between JP and SG, and they are still joined by one route that skips it.
        QTest::addColumn<MapNodeList>("nodes");
        QTest::addColumn<int>("routes");
        QTest::newRow("one node") << MapNodeList{{"1", "JP", 50}} << 0;
        QTest::newRow("one with a country") << MapNodeList{{"1", "JP", 50}, {"2", "  ", 60}} << 0;
        QTest::newRow("two") << MapNodeList{{"1", "JP", 50}, {"2", "US", 60}} << 1;
        QTest::newRow("blank country takes no part") << MapNodeList{{"1", "JP", 50}, {"2", "", 60}, {"3", "SG", 1}} << 1;
    }
    void routesNeedTwoNodesWithCountries()
    {
        QFETCH(MapNodeList, nodes);
        QFETCH(int, routes);
        Scenario s;
        s.nodes = nodes;
        QCOMPARE(int(painterFor(s).scene().routes.size()), routes);
    }

    void sameCountryRouteIsALoopNorthward()
    {
        const GeoPoint hk = GeoHelpers::coordForIso("HK");
        // 29 points make 28 pieces, so index 14 is the exact middle and the top of the arc. Start
        // and end are the same place with no distance between them, so the height of 7° is the
        // minimum bulge; without it the route would shrink to a point.
        const std::vector<GeoPoint> arc = _LeafletVectorPainter::_arcPoints(hk, hk);
        QCOMPARE(arc.size(), size_t(29));
        QCOMPARE(arc.front(), hk);
        QVERIFY(qFuzzyCompare(arc.back().latitude, hk.latitude));
        QVERIFY(qFuzzyCompare(arc[14].latitude, hk.latitude + 7));
        QVERIFY(arc[1].latitude > hk.latitude);
        for (const GeoPoint &point : arc)
            QCOMPARE(point.longitude, hk.longitude);

        Scenario s;
        s.center = hk;
        s.nodes = {{"1", "HK", 10}, {"2", "HK", 20}};
        s.selected = "2";
        const MapScene scene = painterFor(s).scene();
        QCOMPARE(scene.routes.size(), size_t(1));
        // The route starts at the selected node, so with "2" selected it leads to "1", although
        // "1" comes first in the list.
        QCOMPARE(scene.routes[0].toNodeId, QStringLiteral("1"));
        QVERIFY(scene.routes[0].arc[14].y() < scene.routes[0].arc[0].y()); // north is up
    }

    void pacificCrossingTakesTheShorterWay()
    {
        const std::vector<GeoPoint> arc = _LeafletVectorPainter::_arcPoints(GeoHelpers::coordForIso("US"),
                                                                            GeoHelpers::coordForIso("JP"));
        // Going east from -118.2 to Japan's 140 takes 258.2°, going west 101.8°. The arc goes west
        // and ends at -220, the same meridian as 140 but not wrapped back, since a jump of 360°
        // would draw a line across the whole map.
        QVERIFY(qFuzzyCompare(arc.back().longitude, -118.2 - 101.8));
        for (size_t i = 1; i < arc.size(); ++i)
            QVERIFY(arc[i].longitude < arc[i - 1].longitude);

        // Drawn from the selected US node, the arc heads west (left).
        Scenario s;
        s.center = {35, -150};
        s.nodes = {{"7", "JP", 90}, {"8", "US", 150}};
        s.selected = "8";
        const MapScene scene = painterFor(s).scene();
        QCOMPARE(scene.routes.size(), size_t(1));
        const QPolygonF &route = scene.routes[0].arc;
        QVERIFY(route.back().x() < route.front().x());
        // Half the world is about 724 px at zoom 2.5. The short way of 101.8° takes about 410 px,
        // the long one would take about 1039.
        QVERIFY(route.front().x() - route.back().x() < 0.5 * 256 * std::exp2(2.5));
    }

    void routeArcsAreClampedAndBulgeLimited()
    {
        const std::vector<GeoPoint> far = _LeafletVectorPainter::_arcPoints({75, 0}, {75, 170});
        // The middle would lie at 75 + 24 = 99°, beyond the pole, and is held at 82.
        QVERIFY(qFuzzyCompare(far[14].latitude, 82)); // 75 + 24 clamped
        const std::vector<GeoPoint> south = _LeafletVectorPainter::_arcPoints({-40, 140}, {-40, 150});
        // The two points are 10° apart. The bulge is added towards the north in the southern half
        // too: the middle is at -33, not at -47.
        QVERIFY(qFuzzyCompare(south[14].latitude, -40 + 7)); // 1.6 raised to the 7° minimum
    }

    void dashesRunAcrossCorners()
    {
        // The repeated point makes a piece without length, which must neither divide by zero nor
        // use up any of the dash.
        const QPolygonF corner{QPointF(0, 0), QPointF(6, 0), QPointF(6, 0), QPointF(6, 20)};
        const std::vector<QLineF> dashes = _LeafletVectorPainter::_dashSegments(corner);
        // A dash is 10 long and a gap 8. The first dash takes the 6 up to the corner and 4 more
        // below it, as two segments; the gap runs from y = 4 to 12; the second dash is cut to 8
        // because the line ends at 20.
        const std::vector<QLineF> expected{QLineF(0, 0, 6, 0), QLineF(6, 0, 6, 4), QLineF(6, 12, 6, 20)};
        QCOMPARE(dashes.size(), expected.size());
        for (size_t i = 0; i < dashes.size(); ++i) {
            // qFuzzyCompare does not work against zero, and several of these ordinates are 0, so 1
            // is added to both sides.
            QVERIFY(qFuzzyCompare(dashes[i].p1().y() + 1, expected[i].p1().y() + 1));
            QVERIFY(qFuzzyCompare(dashes[i].p2().y() + 1, expected[i].p2().y() + 1));
            QCOMPARE(dashes[i].p1().x(), expected[i].p1().x());
        }
        QVERIFY(_LeafletVectorPainter::_dashSegments(QPolygonF{QPointF(1, 1)}).empty());
    }

    void unknownCountriesSitAtTheUnknownAnchor()
    {
        Scenario s;
        // {38, 80} is where the unknown anchor lies, so the camera looks straight at it and none
        // of the three nodes is culled.
        s.center = {38, 80};
        s.zoom = 3;
        s.nodes = {{"1", "ZZ", 30}, {"2", "", std::nullopt}, {"3", "XX", -1}};
        const _LeafletVectorPainter painter = painterFor(s);
        const MapScene scene = painter.scene();
        QCOMPARE(scene.nodes.size(), size_t(3));
        for (const auto &node : scene.nodes)
            QCOMPARE(node.center, painter._projectAbsolute({38, 80}));
        // A code that is not known still counts as a country for routes, while a blank one does
        // not, even though its node is drawn at the same anchor.
        QCOMPARE(scene.routes.size(), size_t(1)); // ZZ to XX; the blank one takes no part
        QCOMPARE(scene.routes[0].toNodeId, QStringLiteral("3"));
    }

    // 200 and 300 still belong to the lower band, 201 and 301 start the next. No result and -1
    // have greys of their own, so that a node not yet measured looks different from one that did
    // not answer.
    void nodeColoursAndSelection_data()
    {
        QTest::addColumn<std::optional<int>>("latency");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("absent") << std::optional<int>() << 0xFF9A9AA0u;
        QTest::newRow("unreachable") << std::optional<int>(-1) << 0xFF8E8E93u;
        QTest::newRow("0") << std::optional<int>(0) << 0xFF166534u;
        QTest::newRow("200") << std::optional<int>(200) << 0xFF166534u;
        QTest::newRow("201") << std::optional<int>(201) << 0xFFFF9F0Au;
        QTest::newRow("300") << std::optional<int>(300) << 0xFFFF9F0Au;
        QTest::newRow("301") << std::optional<int>(301) << 0xFFFF453Au;
    }
    void nodeColoursAndSelection()
    {
        QFETCH(std::optional<int>, latency);
        QFETCH(quint32, colour);
        Scenario s;
        // Two nodes on the same spot with the selected one second, so the scene has to mark it
        // through the id and keep the order of the list.
        s.nodes = {{"1", "CN", latency}, {"2", "CN", latency}};
        s.selected = "2";
        const MapScene scene = painterFor(s).scene();
        QCOMPARE(scene.nodes.size(), size_t(2));
        QCOMPARE(scene.nodes[0].color.rgba(), colour);
        QVERIFY(!scene.nodes[0].selected);
        QVERIFY(scene.nodes[1].selected); // drawn in list order, not raised
    }

    void nodesOutsideTheViewAreCulled()
    {
        Scenario s;
        // At zoom 5 the world is 8192 px wide, and the 1280 px view shows about 56° of it around
        // Japan, far from Brazil.
        s.center = GeoHelpers::coordForIso("JP");
        s.zoom = 5;
        s.nodes = {{"1", "JP", 10}, {"2", "BR", 10}};
        const MapScene scene = painterFor(s).scene();
        QCOMPARE(scene.nodes.size(), size_t(1));
        QCOMPARE(scene.nodes[0].nodeId, QStringLiteral("1"));
    }

    void ellipsis()
    {
        // A name that fits comes back unchanged. The long one is cut until it fits with its dots,
        // and the size above 3 means that some letters are left in front of them.
        QCOMPARE(_LeafletVectorPainter::_elidedLabel("Kenya", 66, 8), QStringLiteral("Kenya"));
        const QString cut = _LeafletVectorPainter::_elidedLabel("Federated States of Micronesia", 66, 8);
        QVERIFY(cut.endsWith("..."));
        QVERIFY(cut.size() > 3);
        // Measured in the size passed to _elidedLabel and in bold, so the limit of 66 covers the
        // dots as well.
        QFont font;
        font.setPixelSize(8);
        font.setWeight(QFont::Bold);
        QVERIFY(QFontMetricsF(font).horizontalAdvance(cut) <= 66);
    }

    void copiesNearestToTheCamera()
    {
        // The result is how many worlds to shift the first point so that it comes nearest to the
        // given longitude. From 0 both 0 and 360 are 180° away from 180; the tie goes outward, to
        // 1, and to -1 on the other side. 100 + 360 meets 460 exactly.
        QCOMPARE(_LeafletVectorPainter::_copyNearestLongitude({0, 0}, 180), 1);
        QCOMPARE(_LeafletVectorPainter::_copyNearestLongitude({0, 0}, -180), -1);
        QCOMPARE(_LeafletVectorPainter::_copyNearestLongitude({0, 100}, 460), 1);
        // Two worlds to the west: 2 - 720 = -718. The latitude stays.
        QCOMPARE(_LeafletVectorPainter::_shifted({1, 2}, -2), (GeoPoint{1, -718}));
    }

    // A view wider than the world repeats the grid, land and anchors on at
    // most five copies around the centre's; nodes and routes appear once.
    void fiveCopiesAtMost()
    {
        Scenario s;
        // 4000 px would hold almost eight worlds of 512 px, so the five copies come from the limit
        // and not from the width.
        s.zoom = 1; // the world is 512 wide
        s.size = QSizeF(4000, 500);
        s.center = {0, 0};
        s.nodes = {{"1", "CN", 10}, {"2", "US", 10}};
        const MapScene scene = painterFor(s).scene();
        QCOMPARE(scene.copies, (std::vector<int>{-2, -1, 0, 1, 2}));
        QCOMPARE(landSizes(scene, false).size(), 5);
        QCOMPARE(scene.nodes.size(), size_t(2));
        QCOMPARE(scene.routes.size(), size_t(1));
        std::set<int> anchorCopies;
        for (const auto &dot : scene.anchorDots)
            anchorCopies.insert(dot.copy);
        QCOMPARE(anchorCopies, (std::set<int>{-2, -1, 0, 1, 2}));

        s.size = QSizeF(300, 300); // one world is enough
        s.center = {0, 360}; // seen on copy 1
        // The copies are counted from the centre's own, which is 1 at longitude 360, with a
        // neighbour on each side. Lightweight drops the neighbours.
        QCOMPARE(painterFor(s).scene().copies, (std::vector<int>{0, 1, 2}));
        s.lightweight = true;
        QCOMPARE(painterFor(s).scene().copies, (std::vector<int>{1}));
    }

    void repaintOnlyForChanges()
    {
        Scenario s;
        s.nodes = {{"1", "CN", 10}};
        const _LeafletVectorPainter a = painterFor(s);
        // Starts from a copy of a's own input and not from a second painterFor, which would make
        // new lists and so call for a repaint by itself.
        _LeafletVectorPainter::Input same = a.input();
        QVERIFY(!_LeafletVectorPainter(same).shouldRepaint(a));
        _LeafletVectorPainter::Input moved = same;
        moved.camera.center.longitude += 1;
        QVERIFY(_LeafletVectorPainter(moved).shouldRepaint(a));
        _LeafletVectorPainter::Input copied = same;
        // The lists are compared by identity, not by content, which keeps the check cheap: whoever
        // passes an equal list in a new object gets a repaint.
        copied.nodes = std::make_shared<const MapNodeList>(*same.nodes); // equal, but another list
        QVERIFY(_LeafletVectorPainter(copied).shouldRepaint(a));
        _LeafletVectorPainter::Input signed_ = same;
        signed_.signature = 42;
        QVERIFY(_LeafletVectorPainter(signed_).shouldRepaint(a));
        _LeafletVectorPainter::Input light = same;
        light.lightweight = true;
        QVERIFY(_LeafletVectorPainter(light).shouldRepaint(a));
    }
};

// main() comes from this macro. The moc output is included after it because the Q_OBJECT class is
// defined in this source file and needs its meta-object here.
QTEST_MAIN(TestMapPainter)
#include "tst_map_painter.moc"
