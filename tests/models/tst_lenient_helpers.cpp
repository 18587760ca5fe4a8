/*
 * Runs tables of inputs through two AgentStats helpers: one reads an arbitrary JSON value as a
 * qint64, the other prints an amount in cents as text with two decimals. Qt Test calls each test
 * slot once per row of the slot that has the same name plus _data, and QFETCH reads the current
 * row by column name.
 */
#include "models/agent_stats.h"

#include <QTest>
#include <nlohmann/json.hpp>

#include <limits>

using nlohmann::ordered_json;

class TestLenientHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asInt_data()
    {
        // The value is JSON text; an empty column stands for a missing member.
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << "42" << qint64(42);
        QTest::newRow("negative integer") << "-7" << qint64(-7);
        QTest::newRow("real truncated") << "12.9" << qint64(12);
        QTest::newRow("negative real toward zero") << "-12.9" << qint64(-12);
        QTest::newRow("text with blanks") << R"("  443 ")" << qint64(443);
        QTest::newRow("text with plus sign") << R"("+5")" << qint64(5);
        QTest::newRow("negative text") << R"("-20")" << qint64(-20);
        QTest::newRow("decimal text does not parse") << R"("12.5")" << qint64(0);
        QTest::newRow("word") << R"("abc")" << qint64(0);
        QTest::newRow("empty text") << R"("")" << qint64(0);
        QTest::newRow("double sign") << R"("+-3")" << qint64(0);
        // Text that overflows gives 0, unlike JSON numbers, which clamp to the nearest limit
        // further down.
        QTest::newRow("text beyond 64 bits") << R"("99999999999999999999")" << qint64(0);
        QTest::newRow("missing") << "" << qint64(0);
        QTest::newRow("null") << "null" << qint64(0);
        QTest::newRow("boolean") << "true" << qint64(0);
        QTest::newRow("object") << R"({"a":1})" << qint64(0);
        QTest::newRow("list") << "[1]" << qint64(0);
        // This is 2^64-1, which a plain cast to qint64 would turn into -1.
        QTest::newRow("unsigned beyond qint64 clamps") << "18446744073709551615"
                                                       << std::numeric_limits<qint64>::max();
        QTest::newRow("huge real clamps") << "1e300" << std::numeric_limits<qint64>::max();
        QTest::newRow("huge negative real clamps") << "-1e300" << std::numeric_limits<qint64>::min();
    }

    void asInt()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        // Parsing empty text would throw, so the empty column becomes a default-constructed value,
        // which is JSON null.
        const ordered_json value = json.isEmpty() ? ordered_json() : ordered_json::parse(json.toStdString());
        QCOMPARE(AgentStats::_asInt(value), expected);
    }

    void yuan_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("below one yuan") << qint64(5) << "0.05";
        QTest::newRow("whole yuan keeps decimals") << qint64(100) << "1.00";
        QTest::newRow("ordinary") << qint64(1234) << "12.34";
        // Integer division of -5 by 100 gives 0 and loses the sign, so the minus has to be carried
        // separately.
        QTest::newRow("negative small") << qint64(-5) << "-0.05";
        QTest::newRow("negative") << qint64(-1234) << "-12.34";
        // The whole part is 2^53+1, which a double cannot hold, so going through floating point
        // would change the digits.
        QTest::newRow("large stays exact") << qint64(900719925474099301) << "9007199254740993.01";
        // The magnitude is one more than the largest qint64, so simply negating the value would
        // overflow.
        QTest::newRow("smallest qint64") << std::numeric_limits<qint64>::min() << "-92233720368547758.08";
    }

    void yuan()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, expected);
        QCOMPARE(AgentStats::yuan(cents), expected);
    }
};

QTEST_APPLESS_MAIN(TestLenientHelpers)
#include "tst_lenient_helpers.moc"
