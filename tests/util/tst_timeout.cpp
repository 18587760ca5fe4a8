/*
 * Runs withTimeout() over small coroutines that answer or throw after a delay, with runSync()
 * turning each into a plain result or exception. The cases cover an answer in time, a limit that
 * passes first, and a failure that must come out with its own type.
 */
#include "util/timeout.h"

#include <QCoroTimer>
#include <QTest>

#include "run_sync.h"

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> answerAfter(std::chrono::milliseconds delay, int value)
{
    // Without a delay nothing is awaited, so the task is already done when withTimeout() gets it.
    if (delay.count() > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
    }
    co_return value;
}

QCoro::Task<int> failAfter(std::chrono::milliseconds delay)
{
    // The await comes first so that the throw happens after a suspension.
    co_await answerAfter(delay, 0);
    throw std::runtime_error("boom");
}

} // namespace

class TestTimeout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resultWithinLimit()
    {
        QCOMPARE(runSync(withTimeout(answerAfter(10ms, 7), 2s)), 7);
        QCOMPARE(runSync(withTimeout(answerAfter(0ms, 8), 2s)), 8); // finished before the wait
    }

    void limitPassesFirst()
    {
        QVERIFY_THROWS_EXCEPTION(TimeoutError, runSync(withTimeout(answerAfter(2s, 1), 20ms)));
    }

    void failurePassesThrough()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runSync(withTimeout(failAfter(10ms), 2s)));
    }
};

QTEST_GUILESS_MAIN(TestTimeout)
#include "tst_timeout.moc"
