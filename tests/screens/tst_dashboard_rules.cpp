/*
 * Checks the dashboard's layout and node list rules as plain functions, with no window and no QML.
 * Each _data slot fills a table, and Qt Test runs the slot of the same name once for each of its
 * rows. The node list tests share one fixture, built so that ties, missing latencies and matches
 * by name or host all occur. The region test feeds the result of the filtering into regionOptions,
 * the chain its expected lists depend on.
 */
#include "models/server_node.h"
#include "screens/windows/dashboard_rules.h"

#include <QTest>

using namespace DashboardRules;

namespace {

// A latency of std::nullopt stands for a node not measured yet.
std::shared_ptr<ServerNode> node(int id, const QString &name, const QString &host, const QString &region,
                                 std::optional<int> latency)
{
    auto n = std::make_shared<ServerNode>();
    n->id = id;
    n->name = name;
    n->host = host;
    n->region = region;
    n->latencyMs = latency;
    return n;
}

// Reduces nodes to their names in the given order, so a comparison checks order and content
// together and a failure prints readable names.
QStringList names(const std::vector<std::shared_ptr<ServerNode>> &nodes)
{
    QStringList list;
    for (const auto &n : nodes)
        list << n->name;
    return list;
}

// Built on the first call and then shared, so tests must leave the nodes as they are. Nodes 2 and
// 4 tie at 80 ms to bring in the name order, 3 and 6 have no latency, and "hk" stands in the hosts
// of 1 and 5 but in the name of 4.
const std::vector<std::shared_ptr<ServerNode>> &fixture()
{
    static const std::vector<std::shared_ptr<ServerNode>> nodes = {
        node(1, QStringLiteral("香港 01"), QStringLiteral("hk1.example"), QStringLiteral("亚洲"), 120),
        node(2, QStringLiteral("日本 东京"), QStringLiteral("jp.example"), QStringLiteral("亚洲"), 80),
        node(3, QStringLiteral("德国 法兰克福"), QStringLiteral("de.example"), QStringLiteral("欧洲"), std::nullopt),
        node(4, QStringLiteral("HKT 专线"), QStringLiteral("edge.example"), QStringLiteral("亚洲"), 80),
        node(5, QStringLiteral("美国 洛杉矶"), QStringLiteral("us-hk-relay.example"), QStringLiteral("美洲"), 190),
        node(6, QStringLiteral("A 未测"), QStringLiteral("a.example"), QStringLiteral("其他"), std::nullopt),
    };
    return nodes;
}

} // namespace

class TestDashboardRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The widths come in pairs around each switch: 719/720, 959/960 and 979/980. The full sidebar
    // starts 20 px before the controls go side by side, so 960 to 979 has the first without the
    // second.
    void layoutThresholds_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("719") << 719.0 << int(ShellLayout::compactShell) << false;
        QTest::newRow("720") << 720.0 << int(ShellLayout::compactSidebar) << false;
        QTest::newRow("959") << 959.0 << int(ShellLayout::compactSidebar) << false;
        QTest::newRow("960") << 960.0 << int(ShellLayout::fullSidebar) << false;
        QTest::newRow("979") << 979.0 << int(ShellLayout::fullSidebar) << false;
        QTest::newRow("980") << 980.0 << int(ShellLayout::fullSidebar) << true;
    }
    void layoutThresholds()
    {
        QFETCH(double, width);
        QFETCH(int, layout);
        QFETCH(bool, sideBySide);
        QCOMPARE(int(shellLayout(width)), layout);
        QCOMPARE(controlsSideBySide(width), sideBySide);
    }

    // 700 gives 260, inside the limits; 600 and 900 land on the limits 180 and 300.
    void mapHeightIsClamped_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("height");
        QTest::newRow("600 clamps up") << 600.0 << 180.0;
        QTest::newRow("700") << 700.0 << 260.0;
        QTest::newRow("900 clamps down") << 900.0 << 300.0;
    }
    void mapHeightIsClamped()
    {
        QFETCH(double, available);
        QFETCH(double, height);
        QCOMPARE(mapHeight(available), height);
    }

    void visibleNodes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("expected");
        // Latencies run 80, 80, 120, 190; the tie at 80 goes to HKT before 日本, and the two
        // unmeasured nodes follow, again by name.
        QTest::newRow("all, by latency then name, unmeasured last")
            << "" << kAllRegions
            << QStringList{"HKT 专线", "日本 东京", "香港 01", "美国 洛杉矶", "A 未测", "德国 法兰克福"};
        // Trimmed and folded this is "hk": node 4 matches by name, 1 and 5 by host. They come out
        // at 80, 120 and 190 ms.
        QTest::newRow("query trimmed and case-folded over name, host, region")
            << "  HK " << kAllRegions << QStringList{"HKT 专线", "香港 01", "美国 洛杉矶"};
        QTest::newRow("query matches a region") << "欧洲" << kAllRegions << QStringList{"德国 法兰克福"};
        QTest::newRow("region filter is exact") << "" << "亚洲" << QStringList{"HKT 专线", "日本 东京", "香港 01"};
        QTest::newRow("both") << "jp" << "亚洲" << QStringList{"日本 东京"};
        QTest::newRow("nothing") << "zz" << kAllRegions << QStringList{};
    }
    void visibleNodes()
    {
        QFETCH(QString, query);
        QFETCH(QString, region);
        QFETCH(QStringList, expected);
        // Qualified because the slot has the same name as the function under test and would hide
        // it.
        QCOMPARE(names(DashboardRules::visibleNodes(fixture(), query, region)), expected);
    }

    // The options are sorted and not in order of appearance: the visible nodes bring the regions
    // as 亚洲, 美洲, 其他, 欧洲. The entry for all regions stays in front.
    void regionOptionsComeFromVisibleNodes()
    {
        const auto all = DashboardRules::visibleNodes(fixture(), QString(), kAllRegions);
        QCOMPARE(regionOptions(all, kAllRegions), (QStringList{kAllRegions, "亚洲", "其他", "欧洲", "美洲"}));

        const auto asia = DashboardRules::visibleNodes(fixture(), QString(), QStringLiteral("亚洲"));
        // The chosen region is also one of the visible regions, yet it is listed once.
        QCOMPARE(regionOptions(asia, QStringLiteral("亚洲")), (QStringList{kAllRegions, "亚洲"}));

        // A chosen region stays offered even when no visible node has it.
        QCOMPARE(regionOptions({}, QStringLiteral("欧洲")), (QStringList{kAllRegions, "欧洲"}));
    }
};

QTEST_GUILESS_MAIN(TestDashboardRules)
#include "tst_dashboard_rules.moc"
