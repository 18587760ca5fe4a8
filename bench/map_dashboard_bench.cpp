// The desktop dashboard with the node map, connected (a stand-in controller),
// offscreen with the software renderer:
//   bench_map_dashboard [--size 1280x800] [--zoom 2.5] [--theme orlivo|bright]
//                       [--without-map] [--grab picture.png]
// Prints the resident memory once the map has drawn (and was dragged, zoomed
// and reset); --without-map puts an empty item where the map card goes, for
// the difference. VEYRA_COLOR_SCHEME=dark shows the dark variant.
#include "app/memory_tuning.h"
#include "app/app_scope.h"
#include "app/fonts.h"
#include "components/leaflet_map_view.h"
#include "components/shadow_image_provider.h"
#include "dashboard_fixture.h"
#include "util/detached.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace DashboardFixture;

namespace {

// Reads one line of the process status as text. The value keeps its unit, and "?" is returned when
// the file or the field cannot be read.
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

// Loads an empty item instead of the map card.
class WithoutMap : public QQmlAbstractUrlInterceptor
{
public:
    // Keeps the address of the replacement file; main writes that file before it installs the
    // interceptor.
    explicit WithoutMap(QUrl stub) : m_stub(std::move(stub)) {}
    QUrl intercept(const QUrl &url, DataType type) override
    {
        // Compares the end of the path, directory included, so only the map card is swapped,
        // wherever its module is mounted. Other addresses pass through unchanged.
        if (type == QmlFile && url.path().endsWith(QLatin1String("/components/LeafletMapCard.qml")))
            return m_stub;
        return url;
    }

private:
    QUrl m_stub;
};

// Searches depth first, testing an item before its children, and returns the first match or null.
// It follows the visual tree, which also holds items that are not QObject children of their visual
// parent.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryTuning::apply(); // as the client does
    // Must be set before the application object is constructed, since that is when the platform
    // plugin is chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VEYRA_REDUCE_MOTION", "1");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"), QStringLiteral("1280x800")});
    parser.addOption({QStringLiteral("zoom"), QStringLiteral("Map zoom."), QStringLiteral("zoom"), QStringLiteral("2.5")});
    parser.addOption({QStringLiteral("theme"), QStringLiteral("orlivo or bright."), QStringLiteral("theme"), QStringLiteral("orlivo")});
    parser.addOption({QStringLiteral("without-map"), QStringLiteral("An empty item instead of the map card.")});
    parser.addOption({QStringLiteral("grab"), QStringLiteral("Save the window to this PNG."), QStringLiteral("file")});
    parser.process(app);
    const QStringList sizeParts = parser.value(QStringLiteral("size")).split(u'x');
    const QSize size(sizeParts.value(0).toInt(), sizeParts.value(1).toInt());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    Fonts::install();

    QTcpServer listener;
    // All nodes share this one open port on the loopback address, so no outside server is needed.
    listener.listen(QHostAddress::LocalHost, 0);
    struct Row
    {
        const char *name;
        const char *region;
        const char *iso;
    };
    // The ids are given out in this order from 1, so moving rows changes which node is selected
    // later: id "3" is "东京 01".
    const Row rows[] = {{"香港 01", "亚洲", "HK"},  {"香港 02", "亚洲", "HK"},  {"东京 01", "亚洲", "JP"},
                        {"新加坡 01", "亚洲", "SG"}, {"首尔 01", "亚洲", "KR"},  {"台北 01", "亚洲", "TW"},
                        {"洛杉矶 01", "美洲", "US"}, {"法兰克福 01", "欧洲", "DE"}, {"伦敦 01", "欧洲", "GB"},
                        {"悉尼 01", "大洋洲", "AU"}};
    std::vector<std::shared_ptr<ServerNode>> nodes;
    int id = 1;
    for (const Row &row : rows) {
        // The names and regions are UTF-8 literals and need fromUtf8; the country codes are plain
        // ASCII.
        auto entry = node(id++, QString::fromUtf8(row.name), QString::fromUtf8(row.region), listener.serverPort());
        entry->iso = QString::fromLatin1(row.iso);
        nodes.push_back(entry);
    }
    Client client(nodes);
    client.state.setTickInterval(std::chrono::seconds(1));
    client.state.setProxyMode(AppState::kDirectMode);
    Detached::start(client.state.setThemeId(AppThemeIds::parse(parser.value(QStringLiteral("theme")))));
    AppScope::provide(&client.state);

    QQmlEngine engine;
    QTemporaryDir stubDir;
    // Declared outside the condition because the engine does not take ownership; the interceptor
    // has to stay alive while the shell is being loaded.
    std::unique_ptr<WithoutMap> interceptor;
    if (parser.isSet(QStringLiteral("without-map"))) {
        QFile stub(stubDir.filePath(QStringLiteral("LeafletMapCard.qml")));
        stub.open(QIODevice::WriteOnly);
        // The stub declares fixedHeight and backdrop itself, because QML refuses to create an
        // object when a property it does not have is assigned.
        stub.write("import QtQuick\nItem { property real fixedHeight: -1; property color backdrop }\n");
        // Closing writes the buffered text to disk before the engine reads the file.
        stub.close();
        interceptor = std::make_unique<WithoutMap>(QUrl::fromLocalFile(stub.fileName()));
        // Must be in place before the component below is loaded, as addresses are intercepted
        // while they are resolved.
        engine.addUrlInterceptor(interceptor.get());
    }
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(ShadowImageProvider::kId, new ShadowImageProvider);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Veyra/screens/windows/DesktopShell.qml")));
    // The pointer is null both on a loading error and when the root is not an item. It owns the
    // shell; the window only shows it.
    std::unique_ptr<QQuickItem> shell(qobject_cast<QQuickItem *>(component.create()));
    if (!shell) {
        fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(size);
    shell->setParentItem(window.contentItem());
    shell->setSize(size);
    window.show();

    // The shell loads the nodes after its first frame; then select and connect.
    QTimer::singleShot(1500, &app, [&] {
        // The node is selected before the connection is requested, so the request is made with the
        // selection already set.
        client.state.selectNode(QStringLiteral("3"));
        Detached::start(client.state.setConnected(true));
    });
    QTimer::singleShot(2500, &app, [&] {
        // The cast passes null through, so a missing item and one of another type both count as
        // "left out".
        auto *map = qobject_cast<LeafletMapView *>(findItem(shell.get(), QStringLiteral("leafletMap")));
        printf("map card: %s\n", map ? "shown" : "left out");
        // Without a map only the exercise is skipped; the separate five-second timer still reports
        // and quits.
        if (!map)
            return;
        // Exercise the caches: a drag, a zoom, then the asked zoom at rest.
        for (int i = 0; i < 30; ++i)
            QTimer::singleShot(i * 16, &app, [map, i] { map->panBy(i < 15 ? -25 : 25, 0); });
        // 600 ms falls after the last drag step, so the zoom does not mix with the panning.
        QTimer::singleShot(600, &app, [map] { map->move(35, 105, 4.5); });
        QTimer::singleShot(900, &app, [map, &parser] {
            // The card's starting view; closer in, the south-east of China.
            const double zoom = parser.value(QStringLiteral("zoom")).toDouble();
            // The default of 2.5 keeps the centre at 35, 105; a zoom of 5 moves it to 27, 115.
            if (zoom > 3)
                map->move(27, 115, zoom);
            else
                map->move(35, 105, zoom);
        });
    });
    // Counted from the start of the event loop like the timers above. The last map move is due at
    // 2500 + 900 = 3400 ms, which leaves about 1.6 s for drawing to settle before memory is read.
    QTimer::singleShot(5000, &app, [&] {
        printf("connected: %s, resident memory: %s (peak %s)\n", client.state.connected() ? "yes" : "no",
               statusField("VmRSS").constData(), statusField("VmHWM").constData());
        // Comes after the memory line, so the picture's own buffer is not part of the printed
        // figures.
        if (parser.isSet(QStringLiteral("grab")) && !window.grabWindow().save(parser.value(QStringLiteral("grab"))))
            fprintf(stderr, "cannot write the picture\n");
        app.quit();
    });
    return app.exec();
}
