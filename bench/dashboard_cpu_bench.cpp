// CPU and memory of the client with the desktop dashboard shown, 200 nodes
// loaded and the proxy connected (a stand-in controller), offscreen:
//   bench_dashboard_cpu [--seconds 60] [--size 1280x800]
//                       [--scene connected|disconnected|failed] [--grab picture.png]
// Prints the average CPU use in percent of one core and the resident memory;
// --grab also saves what was on screen at the end.
#include "app/app_scope.h"
#include "app/fonts.h"
#include "components/shadow_image_provider.h"
#include "dashboard_fixture.h"
#include "util/detached.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

using namespace DashboardFixture;

namespace {

// Adds user and system time of the whole process, so work done on Qt's render and worker threads
// counts too. The total runs from the start of the process, so a caller takes two readings and
// subtracts them.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Returns the trimmed text after "name:" including the kernel's unit, so the result can be printed
// as it is. "?" stands for a file that cannot be opened or a field that is not there. Matching the
// name together with its colon keeps a field whose name merely starts the same from being taken.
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

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before the QGuiApplication constructor, which picks the platform plugin; it also
    // replaces a value from the caller's environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Measured seconds."), QStringLiteral("n"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"), QStringLiteral("1280x800")});
    parser.addOption({QStringLiteral("scene"), QStringLiteral("connected, disconnected or failed."), QStringLiteral("scene"), QStringLiteral("connected")});
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Save the window to this PNG at the end."), QStringLiteral("file")});
    parser.process(app);
    // Text that is not a number becomes 0 and is raised to 1, so the measured time used as a
    // divisor later is not zero.
    const int seconds = std::max(1, parser.value(QStringLiteral("seconds")).toInt());
    const QString scene = parser.value(QStringLiteral("scene"));
    const QStringList sizeParts = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    const QSize size = sizeParts.size() == 2 ? QSize(sizeParts[0].toInt(), sizeParts[1].toInt()) : QSize(1280, 800);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::install();

    // Most nodes point at a closed loopback port (probing ends at once); every
    // seventh one at a listener, so some latencies arrive. Failing starts use
    // global mode, whose reachability check refuses the closed port.
    QTcpServer listener;
    // Port 0 lets the system pick a free port. The listener lives until main returns, so its port
    // stays open throughout the measurement.
    listener.listen(QHostAddress::LocalHost, 0);
    quint16 closedPort = 0;
    {
        // The inner scope closes this server again at once; what remains is a port number that was
        // free a moment ago and refuses connections.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        closedPort = server.serverPort();
    }
    std::vector<std::shared_ptr<ServerNode>> nodes;
    const QStringList regions{QStringLiteral("香港"), QStringLiteral("日本"), QStringLiteral("美国"), QStringLiteral("新加坡")};
    const QStringList isos{QStringLiteral("HK"), QStringLiteral("JP"), QStringLiteral("US"), QStringLiteral("SG")};
    for (int i = 1; i <= 200; ++i) {
        // Nodes 7, 14, up to 196 are reachable, 28 of the 200; in the failed scene none is.
        const bool reachable = i % 7 == 0 && scene != QLatin1String("failed");
        // The same index i % 4 picks the region here and the country code below, so both lists
        // must keep the same order: node 1 is "日本 001" with JP, node 4 is "香港 004" with HK.
        auto entry = node(i, regions.at(i % 4) + QStringLiteral(" %1").arg(i, 3, 10, QLatin1Char('0')), regions.at(i % 4),
                          reachable ? listener.serverPort() : closedPort);
        entry->iso = isos.at(i % 4);
        // 37 and 100 share no factor, so the loads spread evenly over 0 to 99, each value twice in
        // 200 nodes; node 3 gets 111 % 100 = 11.
        entry->loadPercent = (i * 37) % 100;
        entry->metricsUpdatedAt = QDateTime::currentSecsSinceEpoch();
        nodes.push_back(entry);
    }
    Client client(nodes);
    client.state.setTickInterval(std::chrono::seconds(1));
    if (scene == QLatin1String("connected"))
        client.state.setProxyMode(AppState::kDirectMode);
    AppScope::provide(&client.state);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider, so it is not deleted here.
    engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Veyra/screens/windows/DesktopShell.qml")));
    // Null when loading fails or the root object is not an item. The shell is declared after the
    // engine and therefore deleted before it; setting its parent item below gives it a place in
    // the window but no new owner.
    std::unique_ptr<QQuickItem> shell(qobject_cast<QQuickItem *>(component.create()));
    if (!shell) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(size);
    shell->setParentItem(window.contentItem());
    shell->setSize(size);
    int frames = 0;
    // The direct connection counts on the thread that emits the signal, without queueing an event
    // for the main thread.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] { ++frames; }, Qt::DirectConnection);
    window.show();

    // The shell loads the nodes after its first frame; connect once they are in.
    if (scene != QLatin1String("disconnected"))
        QTimer::singleShot(2000, &app, [&] { Detached::start(client.state.setConnected(true)); });

    double cpuStart = 0;
    int framesStart = 0;
    QElapsedTimer wall;
    // Starts two seconds after the connect request, to keep startup and loading out of the
    // average. The start values live in main because this lambda has already returned when the
    // inner timer fires.
    QTimer::singleShot(4000, &app, [&] {
        cpuStart = cpuSeconds();
        framesStart = frames;
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, [&] {
            // The real elapsed time is the divisor, since the timer may fire late.
            const double elapsed = wall.elapsed() / 1000.0;
            const double cpu = cpuSeconds() - cpuStart;
            const auto *list = client.state.nodes().data();
            if (!client.state.proxyErrorText().isEmpty())
                printf("proxy error: %s\n", qPrintable(client.state.proxyErrorText()));
            printf("nodes loaded: %d, connected: %s, duration shown: %s, traffic: %s\n", list ? int(list->size()) : 0,
                   client.state.connected() ? "yes" : "no", qPrintable(client.state.proxyDurationDisplay()), qPrintable(client.state.proxyTrafficDisplay()));
            printf("measured: %.1f s, frames drawn: %d\n", elapsed, frames - framesStart);
            // 3 s of CPU time over 60 s prints 5.00; several busy threads together can exceed 100.
            printf("average CPU: %.2f %% of one core\n", 100.0 * cpu / elapsed);
            printf("resident memory: %s (peak %s)\n", statusField("VmRSS").constData(), statusField("VmHWM").constData());
            // Grabbing renders the window and allocates an image, so it comes after the CPU and
            // memory readings.
            if (parser.isSet(QStringLiteral("grab")) && !window.grabWindow().save(parser.value(QStringLiteral("grab"))))
                fprintf(stderr, "cannot write the picture\n");
            app.quit();
        });
    });
    return app.exec();
}
