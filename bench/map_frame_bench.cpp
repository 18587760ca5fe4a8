// Frame costs of the node map in a real Qt Quick window:
//   bench_map_frames [--size 1280x720] [--frames 120] [--software]
// Run it in a real X window (QT_QPA_PLATFORM=xcb under xvfb-run). Without
// --software the platform's default scene graph is used (OpenGL; under Xvfb
// that is Mesa's llvmpipe); with --software, Qt Quick's software renderer.
// (The offscreen platform never presents a frame, so it cannot be timed.)
//
// For zooms 2.5, 3.5 and 5 it reports, in milliseconds (median / 95th
// percentile) from the start of the scene-graph sync to the end of rendering,
// with 200 nodes: detailed frames at rest (a latency result arrives every
// frame), a zoom step, a change of the selected node, a change of theme, the
// return to detail after a drag beyond the picture's margin (each: the frame
// of the change and every frame until the new picture is shown) and frames
// while dragging (lightweight picture, 12 px per frame). Then the resident
// memory the map adds to a window of the dashboard's map size.
// With --cpu-time the frames are timed in the rendering thread's CPU time
// instead of wall time: the map's own cost, apart from a busy machine.
#include "app/memory_tuning.h"
#include "components/leaflet_geo_cache.h"
#include "components/leaflet_map_view.h"
#include "components/leaflet_vector_layer.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

QByteArray statusField(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return "?";
}

double residentMiB()
{
    return statusField("VmRSS").split(' ').value(0).toDouble() / 1024.0;
}

// Times each frame from the start of the sync to the end of rendering; the
// render thread may be another thread.
class FrameClock
{
public:
    FrameClock(QQuickWindow *window, bool cpuTime)
        : m_cpuTime(cpuTime)
    {
        m_timer.start();
        QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [this] {
            QMutexLocker lock(&m_mutex);
            m_start = _now();
        }, Qt::DirectConnection);
        QObject::connect(window, &QQuickWindow::afterRendering, window, [this] {
            QMutexLocker lock(&m_mutex);
            m_last = (_now() - m_start) / 1e6;
            // The end of rendering, not the swap: the software renderer
            // flushes without a swap signal when little has changed.
            m_rendered = true;
        }, Qt::DirectConnection);
    }
    void arm()
    {
        QMutexLocker lock(&m_mutex);
        m_rendered = false;
    }
    // Runs the event loop until the next frame is rendered; its cost in ms.
    double waitForFrame()
    {
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QMutexLocker lock(&m_mutex);
            if (m_rendered)
                return m_last;
        }
        return -1;
    }

private:
    // Nanoseconds: wall time, or the calling (rendering) thread's CPU time.
    qint64 _now() const
    {
        if (!m_cpuTime)
            return m_timer.nsecsElapsed();
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

    const bool m_cpuTime;
    QMutex m_mutex;
    QElapsedTimer m_timer;
    qint64 m_start = 0;
    double m_last = 0;
    bool m_rendered = false;
};

struct Figures
{
    double median = 0;
    double p95 = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(std::ceil(ms.size() * 0.95)) - 1)]};
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryTuning::apply(); // as the client does
    setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows as it comes
    const bool software = [&] {
        for (int i = 1; i < argc; ++i)
            if (QByteArray(argv[i]) == "--software")
                return true;
        return false;
    }();
    if (software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("size"), QStringLiteral("Map size WxH."), QStringLiteral("size"), QStringLiteral("1280x720")});
    parser.addOption({QStringLiteral("frames"), QStringLiteral("Frames per measurement."), QStringLiteral("n"), QStringLiteral("120")});
    parser.addOption({QStringLiteral("software"), QStringLiteral("Software renderer, offscreen.")});
    parser.addOption({QStringLiteral("cpu-time"), QStringLiteral("Time frames in the rendering thread's CPU time.")});
    parser.process(app);
    const QStringList sizeParts = parser.value(QStringLiteral("size")).split(u'x');
    const QSize size(sizeParts.value(0).toInt(), sizeParts.value(1).toInt());
    const int frames = std::max(10, parser.value(QStringLiteral("frames")).toInt());

    QQuickWindow window;
    window.resize(size);
    window.show();
    const bool cpuTime = parser.isSet(QStringLiteral("cpu-time"));
    FrameClock clock(&window, cpuTime);
    clock.arm();
    clock.waitForFrame();
    QCoreApplication::processEvents();
    printf("timed in: %s\n", cpuTime ? "the rendering thread's CPU time" : "wall time");
    printf("renderer: %s\n",
           window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software" : "OpenGL (RHI)");
    const double baseline = residentMiB();

    QElapsedTimer loadTimer;
    loadTimer.start();
    {
        QEventLoop loop;
        auto task = [](QEventLoop *l) -> QCoro::Task<> {
            co_await _GeoCache::shared().ensureLoaded();
            l->quit();
        }(&loop);
        loop.exec();
    }
    printf("outlines loaded off the UI thread in %lld ms\n", loadTimer.elapsed());

    auto *view = new LeafletMapView(window.contentItem());
    view->setSize(size);
    auto *layer = new LeafletVectorLayer(view);
    layer->setSize(size);
    layer->setGeoReady(true);
    auto nodes = std::make_shared<MapNodeList>();
    const QStringList isos{"HK", "JP", "US", "SG", "DE", "GB", "KR", "TW", "US-NY", "AU"};
    for (int i = 1; i <= 200; ++i)
        nodes->push_back({QString::number(i), isos.at(i % isos.size()), (i * 37) % 400});
    SharedMapNodes shared = nodes;
    quint64 signature = 1;
    layer->setNodes(shared, QStringLiteral("3"), signature);

    const auto frame = [&](const std::function<void()> &change) {
        clock.arm();
        change();
        return clock.waitForFrame();
    };
    // The frame of a change and every frame until the picture painted ahead
    // for it is shown (the layer asks for that frame itself).
    const auto changeFrames = [&](std::vector<double> &into, const std::function<void()> &change) {
        const int ahead = layer->paintCounts().baseAhead;
        into.push_back(frame(change));
        QElapsedTimer limit;
        limit.start();
        while (layer->paintCounts().baseAhead == ahead && limit.elapsed() < 3000) {
            clock.arm();
            const double ms = clock.waitForFrame();
            if (ms >= 0)
                into.push_back(ms);
        }
    };
    const auto report = [](const char *what, const std::vector<double> &ms) {
        const Figures f = figures(ms);
        printf("  %-22s %6.2f / %6.2f ms  (%zu frames)\n", what, f.median, f.p95, ms.size());
    };

    for (const double zoom : {2.5, 3.5, 5.0}) {
        printf("zoom %.1f (median / p95)\n", zoom);
        layer->setLightweight(false);
        frame([&] { view->move(35, 105, zoom); });
        frame([] {});
        std::vector<double> detailed;
        for (int i = 0; i < frames; ++i) {
            detailed.push_back(frame([&] {
                (*nodes)[size_t(i) % nodes->size()].latencyMs = (i * 53) % 400;
                layer->setNodes(shared, QStringLiteral("3"), ++signature);
            }));
        }
        report("at rest, new latency", detailed);

        std::vector<double> zoomStep;
        for (int i = 0; zoomStep.size() < size_t(frames); ++i)
            changeFrames(zoomStep, [&] { view->move(35, 105, i % 2 ? zoom : zoom + 1); });
        changeFrames(zoomStep, [&] { view->move(35, 105, zoom); });
        report("zoom step", zoomStep);

        std::vector<double> selection;
        for (int i = 0; selection.size() < size_t(frames); ++i)
            changeFrames(selection, [&] { layer->setNodes(shared, QString::number(1 + (i * 7) % 200), ++signature); });
        report("selection change", selection);

        std::vector<double> theme;
        for (int i = 0; theme.size() < size_t(frames); ++i)
            changeFrames(theme, [&] { layer->setDarkStyle(i % 2 == 0); });
        if (layer->darkStyle())
            changeFrames(theme, [&] { layer->setDarkStyle(false); });
        report("theme change", theme);

        // A drag beyond the detailed picture's margin, then detail again.
        std::vector<double> returns;
        for (int i = 0; returns.size() < size_t(frames); ++i) {
            layer->setLightweight(true);
            for (int step = 0; step < 30; ++step)
                frame([&] { view->panBy(i % 2 ? 12 : -12, 0); });
            changeFrames(returns, [&] { layer->setLightweight(false); });
        }
        report("return to detail", returns);

        const LeafletVectorLayer::PaintCounts before = layer->paintCounts();
        layer->setLightweight(true);
        std::vector<double> dragging;
        for (int i = 0; i < frames; ++i)
            dragging.push_back(frame([&] { view->panBy(i % 80 < 40 ? -12 : 12, i % 20 < 10 ? 3 : -3); }));
        const LeafletVectorLayer::PaintCounts after = layer->paintCounts();
        report("dragging", dragging);
        printf("  (%d base pictures in %d dragging frames, %d of them painted ahead)\n", after.base - before.base, frames,
               after.baseAhead - before.baseAhead);
        changeFrames(dragging, [&] { layer->setLightweight(false); });
    }
    printf("resident memory: %.1f MiB before the map, %.1f MiB with it (peak %s)\n", baseline, residentMiB(),
           statusField("VmHWM").constData());
    return 0;
}
