// CPU and memory of the client with the desktop dashboard shown, 200 nodes
// loaded and the proxy connected (a stand-in controller), offscreen:
//   bench_dashboard_cpu [seconds=60]
// Prints the average CPU use in percent of one core and the resident memory.
#include "app/app_scope.h"
#include "app/fonts.h"
#include "components/shadow_image_provider.h"
#include "dashboard_fixture.h"
#include "util/detached.h"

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

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::install();

    // Every node points at a closed loopback port: probing ends at once.
    quint16 port = 0;
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
    }
    std::vector<std::shared_ptr<ServerNode>> nodes;
    const QStringList regions{QStringLiteral("香港"), QStringLiteral("日本"), QStringLiteral("美国"), QStringLiteral("新加坡")};
    for (int i = 1; i <= 200; ++i)
        nodes.push_back(node(i, QStringLiteral("Node %1").arg(i, 3, 10, QLatin1Char('0')), regions.at(i % regions.size()), port));
    Client client(nodes);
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
    shell->setSize(QSizeF(1280, 800));
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [&] { ++frames; }, Qt::DirectConnection);
    window.show();

    // The shell loads the nodes after its first frame; connect once they are in.
    QTimer::singleShot(2000, &app, [&] { Detached::start(client.state.setConnected(true)); });

    double cpuStart = 0;
    int framesStart = 0;
    QElapsedTimer wall;
    QTimer::singleShot(4000, &app, [&] {
        cpuStart = cpuSeconds();
        framesStart = frames;
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, [&] {
            const double elapsed = wall.elapsed() / 1000.0;
            const double cpu = cpuSeconds() - cpuStart;
            const auto *list = client.state.nodes().data();
            printf("nodes loaded: %d, connected: %s, duration shown: %s\n", list ? int(list->size()) : 0,
                   client.state.connected() ? "yes" : "no", qPrintable(client.state.proxyDurationDisplay()));
            printf("measured: %.1f s, frames drawn: %d\n", elapsed, frames - framesStart);
            printf("average CPU: %.2f %% of one core\n", 100.0 * cpu / elapsed);
            printf("resident memory: %s (peak %s)\n", statusField("VmRSS").constData(), statusField("VmHWM").constData());
            app.quit();
        });
    });
    return app.exec();
}
