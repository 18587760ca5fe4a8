/*
 * Checks how a free-form node name is mapped to a country code and a region label, and where each
 * region label sorts. Each inference row feeds one name to both lookups, so code and region must
 * stay consistent with each other. The rows also fix the order in which matches are tried, so
 * reordering or adding match words can change the results expected here.
 */
#include "models/node_inference.h"

#include <QTest>

using namespace NodeInference;

class TestNodeInference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inference_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("region");

        // Names written in Chinese land on their own row.
        QTest::newRow("hong kong chinese") << "香港 01" << "HK" << "亚洲";
        QTest::newRow("russia chinese") << "俄罗斯 莫斯科" << "RU" << "欧洲";
        QTest::newRow("australia chinese") << "澳大利亚 悉尼" << "AU" << "大洋洲";
        QTest::newRow("united kingdom chinese") << "英国 伦敦" << "GB" << "欧洲";
        QTest::newRow("united states city") << "洛杉矶 IPLC" << "US" << "美洲";
        QTest::newRow("taiwan chinese") << "台湾 台北 01" << "TW" << "亚洲";
        QTest::newRow("korea chinese") << "韩国 首尔" << "KR" << "亚洲";
        QTest::newRow("china chinese") << "中国 上海 中转" << "CN" << "亚洲";
        QTest::newRow("vietnam chinese") << "越南 胡志明" << "VN" << "亚洲";
        QTest::newRow("malaysia chinese") << "马来西亚 吉隆坡" << "MY" << "亚洲";
        QTest::newRow("philippines chinese") << "菲律宾 马尼拉" << "PH" << "亚洲";
        QTest::newRow("emirates chinese") << "阿联酋 迪拜" << "AE" << "亚洲";
        QTest::newRow("canada chinese") << "加拿大 多伦多" << "CA" << "美洲";
        QTest::newRow("brazil chinese") << "巴西 圣保罗" << "BR" << "美洲";
        QTest::newRow("france chinese") << "法国 巴黎" << "FR" << "欧洲";
        QTest::newRow("netherlands chinese") << "荷兰 阿姆斯特丹" << "NL" << "欧洲";
        QTest::newRow("turkey chinese") << "土耳其 伊斯坦布尔" << "TR" << "欧洲";
        QTest::newRow("taipei english") << "Taipei 02" << "TW" << "亚洲";
        QTest::newRow("seoul english") << "Seoul" << "KR" << "亚洲";
        QTest::newRow("dubai english") << "Dubai" << "AE" << "亚洲";

        // Letter case does not matter.
        QTest::newRow("hong kong mixed case") << "HoNg KoNg Premium" << "HK" << "亚洲";
        QTest::newRow("short code upper case") << "JP-01" << "JP" << "亚洲";

        // Earlier rows win, and short codes match inside words.
        QTest::newRow("singapore before india") << "Singapore 1" << "SG" << "亚洲";
        // The "us" in r-us-sia is matched first, so the English name gives US while the Chinese
        // name above gives RU.
        QTest::newRow("russia contains us") << "Russia Moscow" << "US" << "美洲";
        QTest::newRow("australia contains us") << "Australia" << "US" << "美洲";
        // The match is the "in" of K-in-gdom; in the next row it is the "th" of Ne-th-erlands.
        QTest::newRow("united kingdom contains in") << "United Kingdom" << "IN" << "亚洲";
        QTest::newRow("netherlands contains th") << "Netherlands" << "TH" << "亚洲";
        QTest::newRow("indonesia before india") << "Indonesia" << "ID" << "亚洲";
        QTest::newRow("frankfurt is germany not france") << "Frankfurt" << "DE" << "欧洲";
        // Priority follows the order of the match rows, not the position in the name: 香港 comes
        // first in the text, yet JP is expected.
        QTest::newRow("two countries, first row wins") << "香港 -> 日本" << "JP" << "亚洲";

        // Nothing matches.
        QTest::newRow("empty") << "" << "XX" << "其他";
        QTest::newRow("unknown place") << "Mars base" << "XX" << "其他";
    }

    void inference()
    {
        QFETCH(QString, name);
        QFETCH(QString, iso);
        QFETCH(QString, region);
        QCOMPARE(isoFromName(name), iso);
        QCOMPARE(regionFromName(name), region);
    }

    void regionSortIndex_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<int>("index");
        QTest::newRow("asia first") << "亚洲" << 0;
        QTest::newRow("europe") << "欧洲" << 1;
        QTest::newRow("americas") << "美洲" << 2;
        QTest::newRow("oceania") << "大洋洲" << 3;
        QTest::newRow("other") << "其他" << 4;
        // Unknown labels get 5, one past 其他 at 4, so they sort after every known region.
        QTest::newRow("label outside the order") << "Asia" << 5;
        QTest::newRow("empty label") << "" << 5;
    }

    void regionSortIndex()
    {
        QFETCH(QString, region);
        QFETCH(int, index);
        // The qualifier is required: inside this class the plain name finds the test slot, which
        // takes no argument.
        QCOMPARE(NodeInference::regionSortIndex(region), index);
    }
};

QTEST_APPLESS_MAIN(TestNodeInference)
#include "tst_node_inference.moc"
