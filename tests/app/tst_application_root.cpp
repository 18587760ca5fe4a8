#include "api/token_store.h"
#include "app/application_root.h"
#include "app/engine_setup.h"
#include "app/local_only_network.h"
#include "app/message_bar.h"
#include "state/app_state.h"
#include "storage/windows_file_key_value_store.h"

#include "panel_sim_process.h"
#include "run_sync.h"

#include <QFont>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTcpServer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The update notice as the window shows it, if it does.
QQuickItem *findUpdateNotice(QQuickItem *item)
{
    if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("UpdateNotice")))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findUpdateNotice(child))
            return found;
    }
    return nullptr;
}

// A visible item by object name, through the item tree (pages hang off StackViews).
QQuickItem *findVisible(QQuickItem *item, const QString &name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findVisible(child, name))
            return found;
    }
    return nullptr;
}

QRectF windowRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

// The real root and main window over the panel simulator, with the user's
// folders inside a temporary home.
class TestApplicationRoot : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    PanelSimProcess m_panel;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        for (const char *name : {"LOCALAPPDATA", "APPDATA", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(m_home.filePath(QString::fromLatin1(name))));
        qputenv("VEYRA_REDUCE_MOTION", "1");
        QVERIFY2(m_panel.start({QStringLiteral("--quiet")}), qPrintable(m_panel.errorString()));
        qputenv("VEYRA_API_BASE_URLS", m_panel.baseUrl().toUtf8());
    }

    void startUpLoadsAndTheUpdateNotice()
    {
        // What an earlier run left in the state file.
        WindowsFileKeyValueStore earlierRun(WindowsFileKeyValueStore::_defaultFile());
        QVERIFY(earlierRun.file().startsWith(m_home.path()));
        runSync(earlierRun.write(QStringLiteral("ui_theme"), QStringLiteral("bright")));
        runSync(earlierRun.write(QStringLiteral("email"), QStringLiteral("earlier@veyra.example")));
        runSync(earlierRun.write(QStringLiteral("remember_password"), QStringLiteral("1")));

        // The root alone starts three loads: the stored login, the theme and the
        // panel's app config (before any screen could ask for them).
        ApplicationRoot root;
        const AppState &state = root.state();
        const TokenStore &tokens = *state.services().tokenStore;
        QTRY_VERIFY(tokens.isLoaded());
        QCOMPARE(tokens.email(), std::optional<QString>(QStringLiteral("earlier@veyra.example")));
        QTRY_COMPARE(state.themeId(), AppThemeId::bright);
        QTRY_COMPARE(state.latestVersion(), QStringLiteral("1.2.0")); // the simulator's
        QVERIFY(state.downloadUrl().startsWith(m_panel.baseUrl()));

        QQmlApplicationEngine engine;
        EngineSetup::prepare(engine);
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/Main.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);

        // The notice lies over the route's page, with the panel's version, until dismissed.
        QVERIFY(state.updateNoticeVisible());
        QQuickItem *notice = nullptr;
        QTRY_VERIFY((notice = findUpdateNotice(window->contentItem())) != nullptr);
        QCOMPARE(notice->property("version").toString(), QStringLiteral("1.2.0"));
        QCOMPARE(notice->property("downloadUrl").toString(), state.downloadUrl());
        QVERIFY(notice->isVisible());

        QVERIFY(QMetaObject::invokeMethod(notice, "close"));
        QVERIFY(!state.updateNoticeVisible());
        QTRY_VERIFY(!findUpdateNotice(window->contentItem()));
    }

    void markupInOutsideTextFetchesNothing()
    {
        // An address outside the application that counts who connects.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&listener, &QTcpServer::newConnection, &listener, [&] {
            while (QTcpSocket *socket = listener.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
        const QString image = QStringLiteral("<img src=\"http://127.0.0.1:%1/pixel.png\">").arg(listener.serverPort());

        // The main window with a panel message made of markup, and a view
        // that renders markup on purpose: neither may reach the address.
        ApplicationRoot root;
        QQmlApplicationEngine engine;
        EngineSetup::prepare(engine);
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/Main.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        MessageBar::instance()->show(QStringLiteral("余额不足") + image);
        QQmlComponent richText(&engine);
        richText.setData("import QtQuick\nText { textFormat: Text.RichText; width: 200 }", QUrl());
        std::unique_ptr<QObject> view(richText.createWithInitialProperties({{QStringLiteral("text"), image}}));
        QVERIFY2(view, qPrintable(richText.errorString()));
        QTest::qWait(1000);
        QCOMPARE(connections, 0);

        // The same view in an engine without the policy does connect: the
        // listener would have seen it.
        QQmlEngine open;
        QQmlComponent openText(&open);
        openText.setData("import QtQuick\nText { textFormat: Text.RichText; width: 200 }", QUrl());
        std::unique_ptr<QObject> openView(openText.createWithInitialProperties({{QStringLiteral("text"), image}}));
        QVERIFY(openView);
        QTRY_VERIFY(connections > 0);
    }

    // A page pushed over the shell keeps the desktop layout: the sidebar stays and
    // the page lies in the content area's centred column of at most 880; back
    // returns to the destination. Compact, it covers the window.
    void pushedPagesStayInTheShell_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("properties");
        QTest::newRow("orders") << "/profile/orders" << QVariantMap{};
        QTest::newRow("ticket detail") << "/profile/ticket/detail" << QVariantMap{{QStringLiteral("ticketId"), 1}};
        QTest::newRow("plan confirmation") << "/plan-confirm" << QVariantMap{};
        QTest::newRow("agent") << "/profile/agent" << QVariantMap{};
    }

    void pushedPagesStayInTheShell()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, properties);
        ApplicationRoot root;
        QQmlApplicationEngine engine;
        EngineSetup::prepare(engine);
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Veyra/app/Main.qml")));
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        window->resize(1280, 800);
        QQuickItem *content = window->contentItem();
        // The splash has moved on (to the sign-in) before the shell is shown.
        QTRY_VERIFY(root.router().currentRoute() != QStringLiteral("/"));

        root.router().pushAndClear(QStringLiteral("/main"));
        QTRY_VERIFY(findVisible(content, QStringLiteral("desktopContent")));
        QVERIFY(root.router().push(route, properties));
        QQuickItem *pages = nullptr;
        QTRY_VERIFY((pages = findVisible(content, QStringLiteral("shellPages"))) != nullptr);
        QQuickItem *sidebar = findVisible(content, QStringLiteral("sidebar"));
        QVERIFY2(sidebar, "the sidebar stays beside a pushed page");
        QVERIFY(!findVisible(content, QStringLiteral("desktopContent")));
        QQuickItem *back = nullptr;
        QTRY_VERIFY((back = findVisible(content, QStringLiteral("scaffoldBackButton"))) != nullptr);

        const QRectF page = windowRect(pages);
        const QRectF area(windowRect(sidebar).right() + 1, 0, 1280 - windowRect(sidebar).right() - 1, 800);
        QVERIFY2(page.width() <= 880 && page.width() >= 860, qPrintable(QString::number(page.width())));
        QVERIFY(page.left() >= area.left());
        QVERIFY(page.right() <= area.right());
        QVERIFY(qAbs((page.left() - area.left()) - (area.right() - page.right())) <= 1); // centred
        QVERIFY(windowRect(back).left() >= page.left());
        QCOMPARE(findVisible(content, QStringLiteral("scaffoldTitle"))->property("font").value<QFont>().pixelSize(), 24);
        // The column lies on the content area's fill, as the destinations do: no band of its own.
        // Sampled at the top and the bottom edge, where a page gradient differs most.
        const QImage shot = window->grabWindow();
        for (const int y : {3, shot.height() - 3}) {
            const QColor inColumn = shot.pixelColor(qRound(page.left()) + 3, y);
            const QColor beside = shot.pixelColor(qRound(area.left()) + 3, y);
            QVERIFY2(inColumn == beside, qPrintable(QStringLiteral("at y %1: ").arg(y) + inColumn.name()
                                                    + QStringLiteral(" in the column, ") + beside.name() + QStringLiteral(" beside it")));
        }

        // Back: the route is gone and the destination shows again.
        QVERIFY(root.router().pop());
        QCOMPARE(root.router().currentRoute(), QStringLiteral("/main"));
        QTRY_VERIFY(findVisible(content, QStringLiteral("desktopContent")));
        QTRY_VERIFY(!findVisible(content, QStringLiteral("shellPages")));

        // Compact: the page covers the window, as before, with a background
        // of its own (the bottom tabs under it do not show through).
        window->resize(400, 800);
        QTRY_VERIFY(findVisible(content, QStringLiteral("bottomNav")));
        const QColor underPage = window->grabWindow().pixelColor(200, 795);
        QVERIFY(root.router().push(route, properties));
        QTRY_VERIFY((pages = findVisible(content, QStringLiteral("shellPages"))) != nullptr);
        QTRY_COMPARE(windowRect(pages), QRectF(0, 0, 400, 800));
        QTRY_VERIFY2(window->grabWindow().pixelColor(200, 795) != underPage, "the tabs show through the page");
    }

    void engineLoadsOnlyTheApplicationsFiles_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("resource") << "qrc:/qt/qml/Veyra/app/Main.qml" << true;
        QTest::newRow("local file") << "file:///usr/share/veyravpn/x.png" << true;
        QTest::newRow("https") << "https://panel.example/logo.png" << false;
        QTest::newRow("http") << "http://127.0.0.1/x.png" << false;
        QTest::newRow("ftp") << "ftp://example.org/x" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
    }

    void engineLoadsOnlyTheApplicationsFiles()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(LocalOnlyNetworkFactory::allowed(QUrl(url)), allowed);
    }
};

QTEST_MAIN(TestApplicationRoot)
#include "tst_application_root.moc"
