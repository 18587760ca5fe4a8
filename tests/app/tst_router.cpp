/*
 * Checks the router without a window, by its route table, its animation rule and its route stack.
 * The stack test runs as one sequence in which each call builds on the stack left by the one
 * before, while a spy counts the navigation requests sent to the view.
 */
#include "app/router.h"

#include <QSignalSpy>
#include <QTest>

class TestRouter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRouteHasAView()
    {
        const QStringList names = Router::routeNames();
        QCOMPARE(names.size(), 10);
        for (const QString &name : names) {
            const QUrl url = Router::pageUrl(name);
            QVERIFY2(!url.isEmpty(), qPrintable(name));
            // A ':' before the URL's path makes a Qt resource path: "/a.qml" becomes ":/a.qml",
            // which QFile can look up.
            QVERIFY2(QFile::exists(u':' + url.path()), qPrintable(url.toString()));
        }
        QVERIFY(Router::pageUrl(QStringLiteral("/nowhere")).isEmpty());
    }

    void transitionRule_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("animates");
        QTest::newRow("splash never animates") << "/" << false << false;
        QTest::newRow("other routes slide in") << "/login" << false << true;
        QTest::newRow("reduced motion wins") << "/main" << true << false;
    }

    void transitionRule()
    {
        QFETCH(QString, route);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, animates);
        QCOMPARE(Router::animates(route, reduceMotion), animates);
    }

    void stackOperations()
    {
        Router router(nullptr);
        QSignalSpy spy(&router, &Router::navigationRequested);
        QVERIFY(router.pushAndClear(QStringLiteral("/")));
        QVERIFY(router.replace(QStringLiteral("/main")));
        QVERIFY(router.push(QStringLiteral("/profile/orders"), {{QStringLiteral("embedded"), false}}));
        // replace() put "/main" in the place of "/", so two pages remain, not three.
        QCOMPARE(router.stack(), (QStringList{QStringLiteral("/main"), QStringLiteral("/profile/orders")}));
        QCOMPARE(spy.last().at(3).toMap().value(QStringLiteral("embedded")), QVariant(false));

        QVERIFY(router.pop());
        QVERIFY(!router.pop()); // the last page stays
        QVERIFY(!router.push(QStringLiteral("/unknown")));
        QCOMPARE(router.currentRoute(), QStringLiteral("/main"));
        // One request each for pushAndClear, replace, push and the first pop; the refused pop and
        // the unknown route send none.
        QCOMPARE(spy.count(), 4);

        QVERIFY(router.pushAndClear(QStringLiteral("/login")));
        QCOMPARE(router.stack(), QStringList{QStringLiteral("/login")});
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
