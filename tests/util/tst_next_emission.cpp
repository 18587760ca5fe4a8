#include "util/next_emission.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

namespace {

class Bell : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void rung();
    void rungWith(int times, const QString &by);
};

// Counts the emissions it sees, one await at a time.
QCoro::Task<> listen(Bell *bell, int awaits, int &seen)
{
    for (int i = 0; i < awaits; ++i) {
        co_await nextEmission(bell, &Bell::rung);
        ++seen;
    }
}

} // namespace

class TestNextEmission : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resumesFromTheEventLoopNotTheEmitter()
    {
        Bell bell;
        int seen = 0;
        QCoro::Task<> listening = listen(&bell, 1, seen);
        Q_EMIT bell.rung();
        QCOMPARE(seen, 0);
        QTRY_COMPARE(seen, 1);
    }

    // Two emissions before the first is delivered: the first await sees one,
    // and the await after it waits for an emission of its own.
    void emissionsBeforeTheWakeUpCountOnce()
    {
        Bell bell;
        int seen = 0;
        QCoro::Task<> listening = listen(&bell, 2, seen);
        Q_EMIT bell.rung();
        Q_EMIT bell.rung();
        QTRY_COMPARE(seen, 1);
        QTest::qWait(20);
        QCOMPARE(seen, 1);
        Q_EMIT bell.rung();
        QTRY_COMPARE(seen, 2);
    }

    // The stale delivery must not touch a coroutine that has ended since.
    void aLateEmissionAfterTheEndIsHarmless()
    {
        Bell bell;
        int seen = 0;
        {
            QCoro::Task<> listening = listen(&bell, 1, seen);
            Q_EMIT bell.rung();
            Q_EMIT bell.rung();
            QTRY_COMPARE(seen, 1);
        }
        QTest::qWait(20);
        QCOMPARE(seen, 1);
    }

    void signalArgumentsAreIgnored()
    {
        Bell bell;
        bool done = false;
        auto waiting = [](Bell *bell, bool &done) -> QCoro::Task<> {
            co_await nextEmission(bell, &Bell::rungWith);
            done = true;
        }(&bell, done);
        Q_EMIT bell.rungWith(3, QStringLiteral("door"));
        QTRY_VERIFY(done);
    }

    void anObjectGoneBeforeTheAwaitDoesNotSuspend()
    {
        auto bell = std::make_unique<Bell>();
        QPointer<Bell> gone(bell.get());
        bell.reset();
        bool done = false;
        auto waiting = [](Bell *bell, bool &done) -> QCoro::Task<> {
            co_await nextEmission(bell, &Bell::rung);
            done = true;
        }(gone.data(), done);
        QVERIFY(done);
    }
};

QTEST_GUILESS_MAIN(TestNextEmission)
#include "tst_next_emission.moc"
