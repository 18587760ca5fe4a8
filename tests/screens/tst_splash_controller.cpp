/*
 * Checks that SplashController turns a login restore into one route: /main if it answers true in
 * time, /login if it answers false, throws or takes too long. The restore is injected as a
 * function returning a coroutine task, and it is set together with short limits before start().
 */
#include "screens/splash_controller.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QCoro::Task<bool> answerAfter(std::chrono::milliseconds delay, bool answer)
{
    if (delay.count() > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
    }
    co_return answer;
}

QCoro::Task<bool> failAtOnce()
{
    // The unreachable co_return makes this function a coroutine, so the exception is kept in the
    // task and surfaces when that is awaited, not at the call.
    throw std::runtime_error("state file unreadable");
    co_return true;
}

} // namespace

class TestSplashController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<int>("restoreMs");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("route");
        QTest::newRow("valid login, answered at once") << 0 << true << false << "/main";
        QTest::newRow("no login") << 0 << false << false << "/login";
        QTest::newRow("restore fails") << 0 << true << true << "/login";
        // The answer would be true, but 2000 ms exceeds the 300 ms limit.
        QTest::newRow("restore too slow") << 2000 << true << false << "/login";
    }

    void decision()
    {
        QFETCH(int, restoreMs);
        QFETCH(bool, answer);
        QFETCH(bool, fails);
        QFETCH(QString, route);

        SplashController splash;
        splash.setLimits(300ms, 150ms);
        splash.setRestore([=] { return fails ? failAtOnce() : answerAfter(std::chrono::milliseconds(restoreMs), answer); });
        QSignalSpy decided(&splash, &SplashController::decided);
        QElapsedTimer clock;
        clock.start();
        splash.start();
        splash.start(); // only the first call counts
        QVERIFY(decided.wait(3000));
        QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed()))); // shown at least the minimum time
        QCOMPARE(decided.count(), 1);
        QCOMPARE(decided.first().first().toString(), route);
        // Leaves time for a second, wrong decision to show up.
        QTest::qWait(50);
        QCOMPARE(decided.count(), 1);
    }

    void nothingAfterTheScreenIsGone()
    {
        auto *splash = new SplashController;
        splash->setLimits(300ms, 100ms);
        int decisions = 0;
        connect(splash, &SplashController::decided, this, [&] { ++decisions; });
        splash->setRestore([] { return answerAfter(50ms, true); });
        splash->start();
        // The restore is still waiting on its 50 ms timer here; the 250 ms wait outlasts both that
        // and the 100 ms minimum.
        delete splash;
        QTest::qWait(250);
        QCOMPARE(decisions, 0);
    }
};

QTEST_GUILESS_MAIN(TestSplashController)
#include "tst_splash_controller.moc"
