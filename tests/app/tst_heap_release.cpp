/*
 * Checks when HeapRelease starts its 50 ms wait and that the engine's garbage is gone once the
 * wait ends. One test calls schedule() directly and follows an unreachable object through a
 * QPointer; the other passes a router and a window to watch() and changes one of them per data
 * row.
 */
#include "app/heap_release.h"
#include "app/router.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace std::chrono_literals;

class TestHeapRelease : public QObject
{
    Q_OBJECT

private:
    // An object only the engine's heap holds: the engine deletes it once it
    // collects its garbage, and not before.
    static QPointer<QObject> garbage(QQmlEngine &engine)
    {
        auto *object = new QObject;
        QJSEngine::setObjectOwnership(object, QJSEngine::JavaScriptOwnership);
        // The returned script value is dropped, so no script reference keeps the object alive.
        engine.newQObject(object);
        return object;
    }

private Q_SLOTS:
    void settledViewsGiveTheirGarbageBack()
    {
        QQmlEngine engine;
        HeapRelease release(engine, 50ms);
        QSignalSpy released(&release, &HeapRelease::released);
        const QPointer<QObject> unreachable = garbage(engine);

        // Four times the wait: a release started by mere construction would show here.
        QTest::qWait(200);
        QVERIFY2(unreachable, "nothing collects the garbage before the wait is started");
        release.schedule();
        QVERIFY(released.wait());
        QTRY_VERIFY(!unreachable);
    }

    void pagesChangingOrTheWindowHidingStartTheWait_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("schedules");
        QTest::newRow("a page pushed") << "push" << true;
        QTest::newRow("the window hidden") << "hide" << true;
        QTest::newRow("the window shown") << "show" << false;
    }

    void pagesChangingOrTheWindowHidingStartTheWait()
    {
        QFETCH(QString, event);
        QFETCH(bool, schedules);
        QQmlEngine engine;
        Router router(nullptr);
        QWindow window;
        // Shown before watch(), so that the later hide() is a real change.
        if (event == QLatin1String("hide"))
            window.show();
        HeapRelease release(engine, 50ms);
        release.watch(&router, &window);
        QSignalSpy released(&release, &HeapRelease::released);

        if (event == QLatin1String("push"))
            QVERIFY(router.push(QStringLiteral("/login")));
        else if (event == QLatin1String("hide"))
            window.hide();
        else
            window.show();
        // Ten times the wait; wait() returns false on timeout, which the "show" row expects.
        QCOMPARE(released.wait(500), schedules);
    }
};

QTEST_MAIN(TestHeapRelease)
#include "tst_heap_release.moc"
