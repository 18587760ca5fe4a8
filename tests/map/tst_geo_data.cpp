/*
 * Tests the geographic data behind a map: the fixed anchor points for region codes, and the loader
 * that turns GeoJSON outlines into rings of points. Small GeoJSON texts are built in memory and
 * given straight to the parser, or written to a temporary directory for the cache to load. The
 * cache tests wait on ensureLoaded() through runSync before they look at its results. The last
 * tests run on the outline files the program ships, and count their raw positions separately to
 * check the loader against them.
 */
#include "components/leaflet_geo_cache.h"
#include "run_sync.h"
#include "util/geo_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The text is pasted in unchecked, so callers supply their own commas between features and can
// pass malformed ones on purpose.
QByteArray collection(const QByteArray &features)
{
    return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

// Takes the inside of the coordinates list: one ring, or several joined by commas, which then
// belong to the same polygon.
QByteArray polygonFeature(const QByteArray &rings)
{
    return R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[)" + rings + "]}}";
}

// A triangle around (10, 20) as a closed GeoJSON ring (4 positions).
const QByteArray kTriangle = "[[20,10],[21,10],[21,11],[20,10]]";

void writeFile(const QString &path, const QByteArray &content)
{
    // The file object closes at the end of this function, so the content is flushed before the
    // caller starts a load.
    QFile file(path);
    // A failed QVERIFY returns only from this helper. The calling test is marked as failed but
    // carries on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestGeoData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // XX and every code that is not found share the point (38, 80). The lookup is case sensitive,
    // so "us" lands there too, while "US-NY" has an anchor apart from "US".
    void anchorLookup_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("US") << "US" << 34.0 << -118.2;
        QTest::newRow("city anchor") << "US-NY" << 40.7 << -74.0;
        QTest::newRow("XX") << "XX" << 38.0 << 80.0;
        QTest::newRow("lower case") << "us" << 38.0 << 80.0;
        QTest::newRow("empty") << "" << 38.0 << 80.0;
        QTest::newRow("unknown") << "ZZ" << 38.0 << 80.0;
    }
    void anchorLookup()
    {
        QFETCH(QString, iso);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QCOMPARE(GeoHelpers::coordForIso(iso), (GeoPoint{latitude, longitude}));
    }

    void anchorTable()
    {
        const auto &anchors = GeoHelpers::regionAnchors();
        QSet<QString> codes;
        for (const RegionAnchor &anchor : anchors) {
            // A repeated code would leave two anchors competing for one entry in the lookup by
            // code. The message names the duplicate.
            QVERIFY2(!codes.contains(anchor.iso), qPrintable(anchor.iso));
            codes.insert(anchor.iso);
            // The list and the lookup by code must agree on each point.
            QCOMPARE(GeoHelpers::isoCoordinates().value(anchor.iso), anchor.point);
        }
        // These checks pin the order of the list as well as its content: inserting or moving an
        // entry before index 60 breaks the last one.
        QCOMPARE(anchors.front().iso, QStringLiteral("CN"));
        QCOMPARE(anchors.back().iso, QStringLiteral("XX"));
        QCOMPARE(anchors.back().name, QStringLiteral("Unknown"));
        QCOMPARE(anchors.at(60).name, QStringLiteral("Los Angeles"));
    }

    void densify()
    {
        // Each edge is cut into three equal parts. From (0, 0) to (3, 30) the step is (1, 10),
        // which adds (1, 10) and (2, 20) between the original points.
        const GeoRing ring{{0, 0}, {3, 30}, {6, 0}};
        const GeoRing dense = _GeoCache::_densifyRing(ring);
        const GeoRing expected{{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 20}, {5, 10}, {6, 0}};
        // Must come before the loop: a mismatch ends the test here, so expected[i] cannot run past
        // its end.
        QCOMPARE(dense.size(), expected.size());
        for (size_t i = 0; i < dense.size(); ++i) {
            // qFuzzyCompare is relative and does not work against zero, so both sides are shifted
            // by 1.
            QVERIFY(qFuzzyCompare(1 + dense[i].latitude, 1 + expected[i].latitude));
            QVERIFY(qFuzzyCompare(1 + dense[i].longitude, 1 + expected[i].longitude));
        }
        // No wrap handling across the date line, and one point stays one point.
        const GeoRing across = _GeoCache::_densifyRing({{0, 170}, {0, -170}});
        // The step is (-170 - 170) / 3, about -113.3, so the first added point lies near longitude
        // 56.7 instead of taking the short way over 180.
        QCOMPARE(across[1].longitude, 170 - 340.0 / 3);
        QCOMPARE(_GeoCache::_densifyRing({{1, 2}}).size(), size_t(1));
    }

    // Files that are not feature collections fail as a whole.
    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty file") << QByteArray();
        // Cuts off the closing brackets from the ring outwards, leaving the JSON incomplete.
        QTest::newRow("truncated") << collection(polygonFeature(kTriangle)).chopped(7);
        QTest::newRow("not JSON") << QByteArray("features: none");
        QTest::newRow("NaN literal") << collection(polygonFeature("[[NaN,1],[2,2],[3,3]]"));
        // This is valid JSON grammar, but 1e999 does not fit in a double. It rejects the whole
        // file, unlike a finite longitude such as 500, which costs only its own position.
        QTest::newRow("number beyond range") << collection(polygonFeature("[[1e999,1],[2,2],[3,3]]"));
        QTest::newRow("top level is a list") << QByteArray("[]");
        QTest::newRow("features is text") << QByteArray(R"({"features":"none"})");
        // An entry that is not an object fails the whole file, whereas an object without usable
        // geometry is merely skipped.
        QTest::newRow("feature is a number") << collection("1");
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(GeoDataError, _GeoCache::_rings(text));
    }

    // Within a readable file, what is not an outline is skipped.
    void readRings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("ringSizes");
        // A missing features member reads as no outlines, but one of the wrong type is an error.
        QTest::newRow("no features member") << QByteArray("{}") << QList<int>{};
        // Sizes are counted after densifying: 4 positions make 3 edges, and 3 * 3 + 1 = 10 points.
        QTest::newRow("polygon") << collection(polygonFeature(kTriangle)) << QList<int>{10};
        QTest::newRow("hole is a ring of its own")
            << collection(polygonFeature(kTriangle + "," + kTriangle)) << QList<int>{10, 10};
        // The stray 7 is passed over and the parts on both sides of it survive.
        QTest::newRow("multipolygon, one part not a list")
            << collection(R"({"geometry":{"type":"MultiPolygon","coordinates":[[)" + kTriangle + R"(],7,[)" + kTriangle
                          + "]]}}")
            << QList<int>{10, 10};
        QTest::newRow("point and line") << collection(R"({"geometry":{"type":"Point","coordinates":[1,2]}},)"
                                                      R"({"geometry":{"type":"LineString","coordinates":)" + kTriangle + "}}")
                                        << QList<int>{};
        QTest::newRow("no geometry") << collection(R"({"type":"Feature"},{"geometry":null},{"geometry":[1]})") << QList<int>{};
        QTest::newRow("coordinates not a list")
            << collection(R"({"geometry":{"type":"Polygon","coordinates":{"a":1}}})") << QList<int>{};
        // The third position has text for a longitude, which leaves two points, and a ring needs
        // at least three.
        QTest::newRow("two valid points are dropped") << collection(polygonFeature("[[1,1],[2,2],[\"x\",3]]")) << QList<int>{};
        // Two edges give 2 * 3 + 1 = 7 points. The open ring is not closed by the loader, as a
        // closing edge would make it 10.
        QTest::newRow("three valid points become seven") << collection(polygonFeature("[[1,1],[2,2],[3,3]]")) << QList<int>{7};
        // Only [1,1], [2,2] and [3,3,120] survive. The others are too short, not numeric, not
        // lists, or outside the latitude and longitude ranges. A third number is ignored.
        QTest::newRow("bad positions are skipped")
            << collection(polygonFeature(R"([[1,1],[2],"x",[2,"y"],[3,95],[500,1],[-400,2],{"a":1},[2,2],[3,3,120]])"))
            << QList<int>{7};
    }
    void readRings()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, ringSizes);
        const GeoRings rings = _GeoCache::_rings(text);
        QList<int> sizes;
        for (const GeoRing &ring : rings)
            sizes << int(ring.size());
        QCOMPARE(sizes, ringSizes);
    }

    void positionsAreLongitudeThenLatitude()
    {
        // GeoJSON puts longitude first and GeoPoint puts latitude first, so [10,1,500] must become
        // {1, 10}. Densifying keeps the end points, so front and back can be compared directly.
        const GeoRings rings = _GeoCache::_rings(collection(polygonFeature("[[10,1,500],[20,2],[30,3]]")));
        QCOMPARE(rings.size(), size_t(1));
        QCOMPARE(rings[0].front(), (GeoPoint{1, 10}));
        QCOMPARE(rings[0].back(), (GeoPoint{3, 30}));
    }

    void loadsOnceAndSharesTheResult()
    {
        QTemporaryDir dir;
        const _GeoCache::Sources sources{dir.filePath("world.geojson"), dir.filePath("provinces.geojson")};
        writeFile(sources.world, collection(polygonFeature(kTriangle)));
        writeFile(sources.provinces, collection(polygonFeature(kTriangle + "," + kTriangle)));
        _GeoCache cache(sources);
        // Before the first load the results are null, which callers can tell apart from a load
        // that gave no rings.
        QVERIFY(!cache.worldRings());
        QVERIFY(!cache.provinceRings());

        runSync(cache.ensureLoaded());
        const SharedGeoRings world = cache.worldRings();
        QVERIFY(world);
        QCOMPARE(world->size(), size_t(1));
        QCOMPARE(cache.provinceRings()->size(), size_t(2));

        // Later requests do not read the files again.
        QFile::remove(sources.world);
        runSync(cache.ensureLoaded());
        QCOMPARE(cache.worldRings(), world);
    }

    void failedLoadEmptiesBothAndIsRetried()
    {
        QTemporaryDir dir;
        const _GeoCache::Sources sources{dir.filePath("world.geojson"), dir.filePath("provinces.geojson")};
        writeFile(sources.world, collection(polygonFeature(kTriangle)));
        // Cutting three characters leaves the JSON unclosed, so only the second of the two files
        // is broken.
        writeFile(sources.provinces, collection(polygonFeature(kTriangle)).chopped(3));
        _GeoCache cache(sources);

        runSync(cache.ensureLoaded());
        // One bad file empties both results, even though the world file is good. They are non-null
        // but empty, unlike the null state before loading.
        QVERIFY(cache.worldRings());
        QVERIFY(cache.worldRings()->empty());
        QVERIFY(cache.provinceRings()->empty());

        // A failure is not remembered as loaded: the same cache object reads the files again on
        // the next request.
        writeFile(sources.provinces, collection(polygonFeature(kTriangle)));
        runSync(cache.ensureLoaded());
        QCOMPARE(cache.worldRings()->size(), size_t(1));
        QCOMPARE(cache.provinceRings()->size(), size_t(1));
    }

    void missingFileFailsSoftly()
    {
        // A file that cannot be opened ends like one that cannot be parsed, with empty rings and
        // no exception reaching the caller.
        _GeoCache cache({QStringLiteral("/nonexistent/world.geojson"), QStringLiteral("/nonexistent/p.geojson")});
        runSync(cache.ensureLoaded());
        QVERIFY(cache.worldRings()->empty());
        QVERIFY(cache.provinceRings()->empty());
    }

    void shippedOutlinesLoad()
    {
        _GeoCache cache(_GeoCache::assetSources());
        runSync(cache.ensureLoaded());
        // A failed load shows up only as empty rings, so the sizes are what prove that the shipped
        // files were read.
        QVERIFY(cache.worldRings()->size() > 100);
        QVERIFY(cache.provinceRings()->size() > 30);
    }

    // The shipped files as the painter needs them: the painter draws each
    // step between neighbours as a straight edge, so a step of more than half
    // the world would be an edge across it; every ring reaches the map whole.
    void shippedOutlines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("minRings");
        QTest::addColumn<int>("maxPositions");
        QTest::addColumn<bool>("hasAntarctica");
        const _GeoCache::Sources sources = _GeoCache::assetSources();
        QTest::newRow("world") << sources.world << 500 << 60000 << true;
        QTest::newRow("provinces") << sources.provinces << 30 << 20000 << false;
    }
    void shippedOutlines()
    {
        QFETCH(QString, path);
        QFETCH(int, minRings);
        QFETCH(int, maxPositions);
        QFETCH(bool, hasAntarctica);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();

        int rings = 0;
        int positions = 0;
        int largestSouthernRing = 0;
        for (const QJsonValue &feature : QJsonDocument::fromJson(text).object().value(QLatin1String("features")).toArray()) {
            const QJsonObject geometry = feature.toObject().value(QLatin1String("geometry")).toObject();
            QJsonArray polygons = geometry.value(QLatin1String("coordinates")).toArray();
            // A Polygon has one level of nesting less than a MultiPolygon. Wrapping it in a list
            // lets the same loops walk both.
            if (geometry.value(QLatin1String("type")) == QLatin1String("Polygon"))
                polygons = QJsonArray{polygons};
            for (const QJsonValue &polygon : polygons) {
                for (const QJsonValue &ringValue : polygon.toArray()) {
                    const QJsonArray ring = ringValue.toArray();
                    ++rings;
                    positions += int(ring.size());
                    QVERIFY(ring.size() >= 4);
                    // Rings must be closed in the file, because the loader does not add the last
                    // edge.
                    QCOMPARE(ring.first(), ring.last());
                    // Starting from the ring's own first longitude makes the first step zero, so
                    // only steps within the ring are judged.
                    double previousLongitude = ring.first().toArray().at(0).toDouble();
                    bool southern = true;
                    for (const QJsonValue &position : ring) {
                        const double longitude = position.toArray().at(0).toDouble();
                        const double latitude = position.toArray().at(1).toDouble();
                        QVERIFY2(std::abs(longitude - previousLongitude) <= 180,
                                 qPrintable(QStringLiteral("%1 -> %2 at %3").arg(previousLongitude).arg(longitude).arg(latitude)));
                        QVERIFY(std::abs(longitude) <= 180 && std::abs(latitude) <= 90);
                        previousLongitude = longitude;
                        // Stays true only if each position of the ring lies south of 60 degrees
                        // south.
                        southern = southern && latitude < -60;
                    }
                    if (southern)
                        largestSouthernRing = std::max(largestSouthernRing, int(ring.size()));
                }
            }
        }
        QVERIFY2(rings >= minRings, qPrintable(QString::number(rings)));
        QVERIFY2(positions <= maxPositions, qPrintable(QString::number(positions)));
        // Antarctica's mainland, not just a few islands.
        QCOMPARE(largestSouthernRing >= 200, hasAntarctica);

        // The loader keeps every ring (each has at least 3 points) and densifies it.
        const GeoRings loaded = _GeoCache::_rings(text);
        QCOMPARE(int(loaded.size()), rings);
        size_t loadedPoints = 0;
        for (const GeoRing &ring : loaded)
            loadedPoints += ring.size();
        // A ring of n positions becomes 3 * (n - 1) + 1 points. Summed over the file, that is
        // three times (positions - rings), plus one per ring; a single ring of 4 gives 3 * 3 + 1 =
        // 10.
        QCOMPARE(loadedPoints, size_t(3 * (positions - rings) + rings));
    }
};

// Runs the tests without a GUI application, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestGeoData)
#include "tst_geo_data.moc"
