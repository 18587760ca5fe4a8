/*
 * Checks the text that the Format helpers make of byte counts, durations and Unix times. For byte
 * counts and durations, a _data slot fills a table and Qt Test runs the slot of the same name once
 * for each row, so a new case is only a new row. The names and types given to addColumn and QFETCH
 * have to agree.
 */
#include "util/format.h"

#include <QTest>

#include <limits>

using namespace std::chrono_literals;

class TestFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        constexpr qint64 kb = 1024;
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("one") << qint64(1) << "1 B";
        QTest::newRow("just below a KB") << qint64(1023) << "1023 B";
        QTest::newRow("one KB") << kb << "1 KB";
        QTest::newRow("one and a half") << qint64(1536) << "1.5 KB";
        QTest::newRow("1500") << qint64(1500) << "1.5 KB";
        // 2047 / 1024 is 1.999, which one decimal turns into 2.0. The ".0" stays here, while an
        // exact 1024 gives "1 KB" without decimals.
        QTest::newRow("rounds up to 2.0") << qint64(2047) << "2.0 KB";
        QTest::newRow("GB") << kb * kb * kb << "1 GB";
        QTest::newRow("PB") << kb * kb * kb * kb * kb << "1 PB";
        // 1024 to the sixth power is 2^60, still within qint64. PB is the largest unit expected,
        // so the number grows to 1024 instead.
        QTest::newRow("stays in PB") << kb * kb * kb * kb * kb * kb << "1024 PB";
    }
    void bytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(Format::formatBytes(bytes), text);
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("negative") << qint64(-3'000'000) << "00:00:00";
        QTest::newRow("59.9 s drops the fraction") << qint64(59'900'000) << "00:00:59";
        // 3725 = 1 * 3600 + 2 * 60 + 5.
        QTest::newRow("3725 s") << qint64(3'725'000'000) << "01:02:05";
        QTest::newRow("ten hours") << qint64(36'000'000'000) << "10:00:00";
        QTest::newRow("hours are not capped") << qint64(360'000'000'000) << "100:00:00";
    }
    void durations()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(Format::formatDurationHms(std::chrono::microseconds(micros)), text);
    }

    void dates()
    {
        QVERIFY(!Format::formatDate(std::nullopt));
        QVERIFY(!Format::formatDate(0));
        // Noon UTC keeps the calendar day in every time zone from UTC-11 to UTC+11.
        const qint64 noon = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
        // Goes through local time as well, so the expected day follows the machine's zone.
        const QString expected = QDateTime::fromSecsSinceEpoch(noon, Qt::LocalTime).date().toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(Format::formatDate(noon), expected);
        QCOMPARE(Formatter::date(0), QString());
        // Milliseconds beyond 64 bits: no date instead of an overflow.
        QVERIFY(!Format::formatDate(std::numeric_limits<qint64>::max()));
        QVERIFY(!Format::formatDate(std::numeric_limits<qint64>::min()));
    }

    // A message's time: the date, a blank, hours and minutes in local time.
    void dateTimes()
    {
        QVERIFY(!Format::formatDateTime(std::nullopt));
        QVERIFY(!Format::formatDateTime(0));
        // Built in local time, so the expected text does not depend on the machine's zone. The 59
        // seconds are cut, not rounded up to 09:06.
        const qint64 at = QDateTime(QDate(2025, 3, 7), QTime(9, 5, 59), Qt::LocalTime).toSecsSinceEpoch();
        QCOMPARE(Format::formatDateTime(at), QStringLiteral("2025-03-07 09:05"));
        QVERIFY(!Format::formatDateTime(std::numeric_limits<qint64>::max()));
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"
