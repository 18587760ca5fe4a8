// Cost of painting the node map with QPainter at one camera, uncached:
//   bench_map_paint [--size 1280x720] [--rounds 20]
// Prints, per zoom and mode, the median and 95th percentile milliseconds of
// the base layer (sea, grid, land, anchors, labels), the routes and the nodes,
// and the time to read the outline files.
#include "components/leaflet_geo_cache.h"
#include "components/leaflet_vector_painter.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times the painting of map layers into offscreen images. The outlines are read once and shared
// with 200 made-up nodes by a fresh painter for each of three zooms in both modes. Each layer is
// then painted repeatedly through the timing helper, which reduces the samples to the two figures
// printed in milliseconds.
struct Figures
{
    double median = 0;
    double p95 = 0;
};

// Sorts the samples and picks by rank, without interpolating. With 20 rounds the median is ms[10],
// the 11th smallest, and p95 is ms[18], since ceil(19) - 1 = 18; with 3 rounds p95 is the slowest
// run. Needs at least one round, because an empty list has no element to pick.
Figures measure(int rounds, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(std::ceil(ms.size() * 0.95)) - 1)]};
}

// The time covers opening, reading and parsing together, so it also depends on whether the system
// has the file cached.
SharedGeoRings readRings(const QString &path, double *ms)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    auto rings = std::make_shared<const GeoRings>(_GeoCache::_rings(file.readAll()));
    *ms = timer.nsecsElapsed() / 1e6;
    return rings;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must precede the application object, which picks its platform plugin when constructed; this
    // way no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("size"), QStringLiteral("Canvas WxH."), QStringLiteral("size"), QStringLiteral("1280x720")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Repetitions."), QStringLiteral("n"), QStringLiteral("20")});
    parser.process(app);
    const QStringList sizeParts = parser.value(QStringLiteral("size")).split(u'x');
    const QSize size(sizeParts.value(0).toInt(), sizeParts.value(1).toInt());
    // Text that is no number converts to 0 and so becomes 3, which also keeps the sample list from
    // being empty.
    const int rounds = std::max(3, parser.value(QStringLiteral("rounds")).toInt());

    double worldMs = 0, provinceMs = 0;
    const _GeoCache::Sources sources = _GeoCache::assetSources();
    const SharedGeoRings world = readRings(sources.world, &worldMs);
    const SharedGeoRings provinces = readRings(sources.provinces, &provinceMs);
    size_t points = 0;
    for (const GeoRing &ring : *world)
        points += ring.size();
    printf("outlines: world %zu rings %zu points read in %.1f ms; provinces %zu rings read in %.1f ms\n", world->size(),
           points, worldMs, provinces->size(), provinceMs);

    auto nodes = std::make_shared<MapNodeList>();
    const QStringList isos{"HK", "JP", "US", "SG", "DE", "GB", "KR", "TW", "US-NY", "AU"};
    // Fixed arithmetic gives every run the same nodes: i = 11 gets "JP" and (11 * 37) % 400 = 7.
    for (int i = 1; i <= 200; ++i)
        nodes->push_back({QString::number(i), isos.at(i % isos.size()), (i * 37) % 400});

    for (const double zoom : {2.5, 3.5, 5.0}) {
        for (const bool lightweight : {false, true}) {
            _LeafletVectorPainter::Input input;
            input.camera.center = {35.0, 105.0};
            input.camera.zoom = zoom;
            input.camera.size = size;
            input.worldRings = world;
            input.provinceRings = provinces;
            input.nodes = nodes;
            // Matches the id of the node made at i = 3, so one node is painted as selected.
            input.selectedNodeId = QStringLiteral("3");
            input.highlightColor = QColor::fromRgba(0xFF18181B);
            input.lightweight = lightweight;
            // Built outside the timed work, so its construction is not in any figure.
            const _LeafletVectorPainter painter(input);
            QImage image(size, QImage::Format_RGB32);
            QImage overlay(size, QImage::Format_ARGB32_Premultiplied);
            const Figures base = measure(rounds, [&] {
                QPainter p(&image);
                painter.paintBase(p);
            });
            const Figures routes = measure(rounds, [&] {
                // Clears the previous round's routes, which would otherwise blend together; the
                // clearing counts towards the routes' time.
                overlay.fill(Qt::transparent);
                QPainter p(&overlay);
                painter.paintRoutes(p);
            });
            const Figures dots = measure(rounds, [&] {
                QPainter p(&image);
                painter.paintNodes(p);
            });
            printf("zoom %.1f %-11s base %6.2f / %6.2f ms   routes %6.2f / %6.2f ms   nodes %5.2f / %5.2f ms (median / p95)\n",
                   zoom, lightweight ? "lightweight" : "detailed", base.median, base.p95, routes.median, routes.p95,
                   dots.median, dots.p95);
        }
    }
    return 0;
}
