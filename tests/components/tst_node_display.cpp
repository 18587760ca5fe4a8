#include "components/node_display.h"
#include "theme/app_colors.h"

#include <QTest>

class TestNodeDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void latencyClasses_data()
    {
        QTest::addColumn<int>("ms"); // -2: absent
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("bars");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("fast") << 85 << "85ms" << 4 << 0xFF166534u;
        QTest::newRow("200 is green") << 200 << "200ms" << 4 << 0xFF166534u;
        QTest::newRow("201 is orange") << 201 << "201ms" << 3 << 0xFFFF9F0Au;
        QTest::newRow("300 is orange") << 300 << "300ms" << 3 << 0xFFFF9F0Au;
        QTest::newRow("301 is red") << 301 << "301ms" << 2 << 0xFFFF453Au;
        QTest::newRow("failed") << -1 << "--" << 0 << 0xFF8E8E93u;
        QTest::newRow("absent") << -2 << "--" << 0 << 0xFF8E8E93u;
    }
    void latencyClasses()
    {
        QFETCH(int, ms);
        QFETCH(QString, label);
        QFETCH(int, bars);
        QFETCH(quint32, colour);
        const std::optional<int> latency = ms == -2 ? std::nullopt : std::optional<int>(ms);
        QCOMPARE(NodeDisplayRules::latencyLabel(latency), label);
        QCOMPARE(NodeDisplayRules::latencyBars(latency), bars);
        QCOMPARE(AppColors::latencyColor(latency).rgba(), colour);
    }

    void countryColours_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("JP") << "JP" << 0xFFBC002Du;
        QTest::newRow("AU") << "AU" << 0xFF00247Du;
        QTest::newRow("unknown code") << "XX" << 0xFF8E8E93u;
        QTest::newRow("lower case is not looked up") << "jp" << 0xFF8E8E93u;
        QTest::newRow("not in the table") << "ZZ" << 0xFF8E8E93u;
    }
    void countryColours()
    {
        QFETCH(QString, iso);
        QFETCH(quint32, colour);
        QCOMPARE(NodeDisplayRules::countryColor(iso).rgba(), colour);
    }
};

QTEST_GUILESS_MAIN(TestNodeDisplay)
#include "tst_node_display.moc"
