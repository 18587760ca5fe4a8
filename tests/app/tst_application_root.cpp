#include "api/token_store.h"
#include "app/application_root.h"
#include "app/engine_setup.h"
#include "app/local_only_network.h"
#include "app/message_bar.h"
#include "state/app_state.h"
#include "storage/windows_file_key_value_store.h"

#include "panel_sim_process.h"
#include "run_sync.h"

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
