// CPU and memory of the connected dashboard (200 nodes, one-second ticks) in a
// real X window with each renderer, against a floor: a bare Qt Quick window
// whose one text changes every second. Needs an X server, e.g.
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
//       build/bench-bin/bench_renderer [--seconds 60] [--rounds 3]
// Each case runs in a fresh process (so resident memory is its own) with
// accessibility on, the cases in turn for each round; the table gives the
// median over the rounds of average CPU in percent of one core and of
// resident memory at the end, each also as a ratio to the floor's.
#include "app/memory_tuning.h"
#include "app/app_scope.h"
#include "app/heap_release.h"
#include "app/fonts.h"
#include "app/renderer_choice.h"
#include "components/shadow_image_provider.h"
#include "dashboard_fixture.h"
#include "util/detached.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTcpServer>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>

using namespace DashboardFixture;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 statusKiB(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QString apiName(QQuickWindow &window)
{
    switch (window.rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
        return QStringLiteral("software");
    case QSGRendererInterface::OpenGL:
        return QStringLiteral("opengl");
    default:
        return QStringLiteral("other");
    }
}

// Measures `seconds` after a settling time and prints one RESULT line.
void measure(QCoreApplication &app, QQuickWindow &window, int settleMs, int seconds, const RendererChoice::Decision &decision,
             std::function<QString()> note)
{
    auto frames = std::make_shared<int>(0);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [frames] { ++*frames; }, Qt::DirectConnection);
    QTimer::singleShot(settleMs, &app, [&app, &window, seconds, decision, note, frames] {
        if (qEnvironmentVariableIsSet("VEYRA_BENCH_TRIM"))
            malloc_trim(0);
        const double cpuStart = cpuSeconds();
        const int framesStart = *frames;
        auto wall = std::make_shared<QElapsedTimer>();
        wall->start();
        QTimer::singleShot(seconds * 1000, &app, [&app, &window, decision, note, frames, cpuStart, framesStart, wall] {
            const double elapsed = wall->elapsed() / 1000.0;
            printf("RESULT cpu=%.3f rss=%lld hwm=%lld frames=%d api=%s a11y=%s note=%s reason=%s\n",
                   100.0 * (cpuSeconds() - cpuStart) / elapsed, statusKiB("VmRSS"), statusKiB("VmHWM"), *frames - framesStart,
                   qPrintable(apiName(window)), QAccessible::isActive() ? "on" : "off", qPrintable(note()),
                   qPrintable(decision.reason));
            fflush(stdout);
            app.quit();
        });
    });
}

// With VEYRA_BENCH_CENSUS set: the drawn items (visible, with contents) by
// type, and how many of them lie outside the window. The software renderer
// walks every one of them at every frame.
QString typeName(const QObject *object)
{
    // A QML type's class name carries a suffix after '_'.
    return QString::fromLatin1(object->metaObject()->className()).section(QLatin1Char('_'), 0, 0);
}

void printCensus(QQuickWindow &window)
{
    QMap<QString, int> byType;
    int total = 0;
    int outside = 0;
    const QRectF shown(QPointF(0, 0), window.size());
    QMap<QString, int> hoverByType;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (!item->isVisible() || item->opacity() <= 0)
            return;
        if (item->acceptHoverEvents())
            ++hoverByType[typeName(item)];
        for (const QObject *child : item->children()) {
            if (typeName(child).contains(QLatin1String("Handler")))
                ++hoverByType[typeName(child) + QLatin1String(" in ") + typeName(item)];
        }
        if (item->flags() & QQuickItem::ItemHasContents) {
            ++total;
            ++byType[typeName(item)];
            if (!item->mapRectToScene(item->boundingRect()).intersects(shown))
                ++outside;
        }
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(window.contentItem());
    fprintf(stderr, "census: %d drawn items, %d outside the window\n", total, outside);
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        fprintf(stderr, "census: %4d %s\n", it.value(), qPrintable(it.key()));
    for (auto it = hoverByType.cbegin(); it != hoverByType.cend(); ++it)
        fprintf(stderr, "census: hover %4d %s\n", it.value(), qPrintable(it.key()));
}

int runFloor(int argc, char *argv[], int seconds)
{
    QGuiApplication app(argc, argv);
    const RendererChoice::Decision decision = RendererChoice::apply();
    QQuickWindow window;
    window.resize(1280, 800);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nText { anchors.centerIn: parent; font.pixelSize: 24; "
                      "Accessible.role: Accessible.StaticText; Accessible.name: text }",
                      QUrl());
    std::unique_ptr<QQuickItem> text(qobject_cast<QQuickItem *>(component.create()));
    if (!text) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    text->setParentItem(window.contentItem());
    int tick = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] { text->setProperty("text", QStringLiteral("00:00:%1").arg(++tick, 2, 10, QLatin1Char('0'))); });
    ticker.start(1000);
    window.show();
    measure(app, window, 3000, seconds, decision, [] { return QStringLiteral("-"); });
    return app.exec();
}

int runDashboard(int argc, char *argv[], int seconds)
{
    // As the client: a widgets application (its tray icon needs one).
    std::unique_ptr<QGuiApplication> application(qEnvironmentVariableIsSet("VEYRA_BENCH_GUI_APP") ? new QGuiApplication(argc, argv)
                                                                                                 : new QApplication(argc, argv));
    QGuiApplication &app = *application;
    const RendererChoice::Decision decision = RendererChoice::apply();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::install();

    // Nodes point at a closed loopback port (probing ends at once), every
    // seventh at a listener so that some latencies arrive.
    QTcpServer listener;
    listener.listen(QHostAddress::LocalHost, 0);
    quint16 closedPort = 0;
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        closedPort = server.serverPort();
    }
    std::vector<std::shared_ptr<ServerNode>> nodes;
    const QStringList regions{QStringLiteral("香港"), QStringLiteral("日本"), QStringLiteral("美国"), QStringLiteral("新加坡")};
    const QStringList isos{QStringLiteral("HK"), QStringLiteral("JP"), QStringLiteral("US"), QStringLiteral("SG")};
    for (int i = 1; i <= 200; ++i) {
        auto entry = node(i, regions.at(i % 4) + QStringLiteral(" %1").arg(i, 3, 10, QLatin1Char('0')), regions.at(i % 4),
                          i % 7 == 0 ? listener.serverPort() : closedPort);
        entry->iso = isos.at(i % 4);
        entry->loadPercent = (i * 37) % 100;
        entry->metricsUpdatedAt = QDateTime::currentSecsSinceEpoch();
        nodes.push_back(entry);
    }
    Client client(nodes);
    // A connection nobody uses: the core's counters stand still.
    if (qEnvironmentVariableIsSet("VEYRA_BENCH_NO_TRAFFIC"))
        client.controller.uplinkStep = client.controller.downlinkStep = 0;
    client.state.setTickInterval(std::chrono::seconds(1));
    client.state.setProxyMode(AppState::kDirectMode);
    AppScope::provide(&client.state);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Veyra/screens/windows/DesktopShell.qml")));
    std::unique_ptr<QQuickItem> shell(qobject_cast<QQuickItem *>(component.create()));
    if (!shell) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(1280, 800);
    shell->setParentItem(window.contentItem());
    shell->setSize(window.size());
    // The dashboard as it was before the speed chart, to weigh the chart's cost.
    // Hidden whenever it is shown: its own binding shows it at the connection,
    // which under callgrind comes late.
    QQuickItem *chartPanel = nullptr;
    if (qEnvironmentVariableIsSet("VEYRA_BENCH_WITHOUT_CHART")) {
        chartPanel = shell->findChild<QQuickItem *>(QStringLiteral("speedChartPanel"));
        if (!chartPanel) {
            fprintf(stderr, "no speed chart panel to hide\n");
            return 1;
        }
        QObject::connect(chartPanel, &QQuickItem::visibleChanged, &app, [chartPanel] {
            if (chartPanel->isVisible())
                QTimer::singleShot(0, chartPanel, [chartPanel] { chartPanel->setVisible(false); });
        });
        chartPanel->setVisible(false);
    }
    window.show();
    // The shell loads the nodes after its first frame; connect once they are in.
    QTimer::singleShot(2000, &app, [&] { Detached::start(client.state.setConnected(true)); });
    // As the client: the heap is given back once the views have settled.
    HeapRelease heapRelease(engine);
    heapRelease.schedule();
    if (qEnvironmentVariableIsSet("VEYRA_BENCH_CENSUS"))
        QTimer::singleShot(4000, &app, [&window] { printCensus(window); });
    measure(app, window, 5000, seconds, decision, [&] {
        const auto *list = client.state.nodes().data();
        return QStringLiteral("nodes=%1,connected=%2").arg(list ? int(list->size()) : 0).arg(client.state.connected() ? "yes" : "no");
    });
    const int code = app.exec();
    AppScope::provide(nullptr);
    return code;
}

struct Case
{
    const char *label;
    const char *scene;
    const char *renderer; // VEYRA_RENDERER for the child; empty: chosen automatically
};

QMap<QString, QString> runCase(const QString &self, const Case &c, int seconds)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEYRA_RENDERER"), QString::fromLatin1(c.renderer));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, {QStringLiteral("--scene"), QString::fromLatin1(c.scene), QStringLiteral("--seconds"), QString::number(seconds)});
    child.waitForFinished(-1);
    QMap<QString, QString> result;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        const QString text = QString::fromUtf8(line.mid(7));
        const qsizetype reasonAt = text.indexOf(QLatin1String(" reason="));
        for (const QString &pair : text.left(reasonAt).split(QLatin1Char(' ')))
            result.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        result.insert(QStringLiteral("reason"), text.mid(reasonAt + 8));
    }
    return result;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

int runAll(int argc, char *argv[], int seconds, int rounds)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "bench_renderer needs an X server: run it under xvfb-run (see the top of renderer_bench.cpp).\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        fprintf(stderr, "No session bus: accessibility stays off (run under dbus-run-session).\n");
    } else {
        // Qt joins the accessibility bus only once its launcher is running: start it.
        QProcess::execute(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"),
                                                         QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")});
    }
    const Case cases[] = {
        {"floor: bare window, one text, software", "floor", "software"},
        {"dashboard, renderer chosen automatically", "dashboard", ""},
        {"dashboard, software renderer", "dashboard", "software"},
        {"dashboard, OpenGL", "dashboard", "opengl"},
    };
    constexpr int caseCount = int(std::size(cases));
    printf("%d s per case, %d round(s), connected dashboard with 200 nodes, 1280x800\n", seconds, rounds);
    // A mostly idle process's CPU share moves with the machine from one
    // minute to the next: the cases take turns, and each figure is the
    // median of its rounds, compared with the floor's median.
    QList<double> cpu[caseCount];
    QList<double> rss[caseCount];
    QList<double> peak[caseCount];
    QMap<QString, QString> last[caseCount];
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < caseCount; ++i) {
            const QMap<QString, QString> r = runCase(QCoreApplication::applicationFilePath(), cases[i], seconds);
            if (r.isEmpty()) {
                fprintf(stderr, "round %d: %s failed\n", round, cases[i].label);
                continue;
            }
            cpu[i] << r.value(QStringLiteral("cpu")).toDouble();
            rss[i] << r.value(QStringLiteral("rss")).toDouble() / 1024.0;
            peak[i] << r.value(QStringLiteral("hwm")).toDouble() / 1024.0;
            last[i] = r;
            fprintf(stderr, "round %d: %-42s CPU %s %%\n", round, cases[i].label, qPrintable(r.value(QStringLiteral("cpu"))));
        }
    }
    printf("\n%-42s %7s %9s %9s %8s %8s %9s %5s  %s\n", "case (medians)", "CPU %", "RSS MiB", "peak MiB", "CPU x fl", "RSS x fl",
           "renderer", "a11y", "frames");
    const double floorCpu = median(cpu[0]);
    const double floorRss = median(rss[0]);
    for (int i = 0; i < caseCount; ++i) {
        if (cpu[i].isEmpty()) {
            printf("%-42s failed\n", cases[i].label);
            continue;
        }
        const QMap<QString, QString> &r = last[i];
        printf("%-42s %7.3f %9.1f %9.1f %8.2f %8.2f %9s %5s  %s\n", cases[i].label, median(cpu[i]), median(rss[i]),
               median(peak[i]), floorCpu > 0 ? median(cpu[i]) / floorCpu : 0.0, floorRss > 0 ? median(rss[i]) / floorRss : 0.0,
               qPrintable(r.value(QStringLiteral("api"))), qPrintable(r.value(QStringLiteral("a11y"))),
               qPrintable(r.value(QStringLiteral("frames"))));
        QStringList each;
        for (double value : cpu[i])
            each << QString::number(value, 'f', 3);
        printf("%-42s   (%s; %s; CPU each round: %s)\n", "", qPrintable(r.value(QStringLiteral("reason"))),
               qPrintable(r.value(QStringLiteral("note"))), qPrintable(each.join(QLatin1String(" "))));
        fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryTuning::apply(); // as the client does
    QString scene;
    int seconds = 60;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, atoi(argv[i + 1]));
        if (qstrcmp(argv[i], "--scene") == 0)
            scene = QString::fromLatin1(argv[i + 1]);
        if (qstrcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, atoi(argv[i + 1]));
    }
    if (scene == QLatin1String("floor"))
        return runFloor(argc, argv, seconds);
    if (scene == QLatin1String("dashboard"))
        return runDashboard(argc, argv, seconds);
    return runAll(argc, argv, seconds, rounds);
}
