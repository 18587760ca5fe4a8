/*
 * Guesses a node's country and region from its display name. isoFromName and regionFromName each
 * run _match, which walks the rule table from the top and returns the first row with a keyword
 * inside the lower-cased name. As both use the same row, country and region always agree; a name
 * without a hit gets the two fallback values. regionSortIndex then turns a region label into a
 * sort position.
 */
#include "models/node_inference.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace NodeInference {

namespace {

struct Rule
{
    std::vector<QString> keywords;
    QString iso;
    QString region;
};

// The rule table and regionOrder() share these labels, because regionSortIndex finds a region by
// comparing text.
const QString _asia = QStringLiteral("亚洲");
const QString _europe = QStringLiteral("欧洲");
const QString _americas = QStringLiteral("美洲");
const QString _oceania = QStringLiteral("大洋洲");

// Match order matters: keywords are plain substrings and the first rule with
// any hit wins, so short codes ("us", "in") catch some English names of later
// countries ("russia", "united kingdom"). Chinese names always hit their own row.
const std::vector<Rule> &_rules()
{
    // Built on the first call and kept for the rest of the run, so the row pointers _match returns
    // stay valid. Keywords must be lower case, since they are compared with a lower-cased name. A
    // row whose keywords contain another row's must come first: "indonesia" contains "in" and
    // "印度尼西亚" contains "印度", so the ID row stands above the IN row.
    static const std::vector<Rule> rules = {
        {{u"日本"_s, u"东京"_s, u"大阪"_s, u"tokyo"_s, u"osaka"_s, u"japan"_s, u"jp"_s}, u"JP"_s, _asia},
        {{u"香港"_s, u"hongkong"_s, u"hong kong"_s, u"hk"_s}, u"HK"_s, _asia},
        {{u"台湾"_s, u"台北"_s, u"taiwan"_s, u"taipei"_s, u"tw"_s}, u"TW"_s, _asia},
        {{u"新加坡"_s, u"singapore"_s, u"sg"_s}, u"SG"_s, _asia},
        {{u"韩国"_s, u"首尔"_s, u"korea"_s, u"seoul"_s, u"kr"_s}, u"KR"_s, _asia},
        {{u"中国"_s, u"大陆"_s, u"深圳"_s, u"上海"_s, u"北京"_s, u"广州"_s, u"china"_s, u"cn"_s}, u"CN"_s, _asia},
        {{u"越南"_s, u"vietnam"_s, u"vn"_s}, u"VN"_s, _asia},
        {{u"泰国"_s, u"thailand"_s, u"th"_s}, u"TH"_s, _asia},
        {{u"马来"_s, u"malaysia"_s, u"my"_s}, u"MY"_s, _asia},
        {{u"菲律宾"_s, u"philippines"_s, u"ph"_s}, u"PH"_s, _asia},
        {{u"印度尼西亚"_s, u"印尼"_s, u"indonesia"_s, u"id"_s}, u"ID"_s, _asia},
        {{u"印度"_s, u"india"_s, u"in"_s}, u"IN"_s, _asia},
        {{u"阿联酋"_s, u"迪拜"_s, u"dubai"_s, u"uae"_s, u"ae"_s}, u"AE"_s, _asia},
        {{u"美国"_s, u"洛杉矶"_s, u"圣何塞"_s, u"纽约"_s, u"西雅图"_s, u"硅谷"_s, u"united states"_s,
          u"los angeles"_s, u"san jose"_s, u"usa"_s, u"us"_s},
         u"US"_s, _americas},
        {{u"加拿大"_s, u"canada"_s, u"ca"_s}, u"CA"_s, _americas},
        {{u"巴西"_s, u"brazil"_s, u"br"_s}, u"BR"_s, _americas},
        {{u"德国"_s, u"法兰克福"_s, u"germany"_s, u"frankfurt"_s, u"de"_s}, u"DE"_s, _europe},
        {{u"英国"_s, u"伦敦"_s, u"united kingdom"_s, u"london"_s, u"uk"_s, u"gb"_s}, u"GB"_s, _europe},
        {{u"法国"_s, u"巴黎"_s, u"france"_s, u"paris"_s, u"fr"_s}, u"FR"_s, _europe},
        {{u"荷兰"_s, u"阿姆斯特丹"_s, u"netherlands"_s, u"amsterdam"_s, u"nl"_s}, u"NL"_s, _europe},
        {{u"俄罗斯"_s, u"莫斯科"_s, u"russia"_s, u"moscow"_s, u"ru"_s}, u"RU"_s, _europe},
        {{u"土耳其"_s, u"turkey"_s, u"tr"_s}, u"TR"_s, _europe},
        {{u"澳大利亚"_s, u"悉尼"_s, u"australia"_s, u"sydney"_s, u"au"_s}, u"AU"_s, _oceania},
    };
    return rules;
}

const Rule *_match(const QString &name)
{
    const QString lower = name.toLower();
    for (const Rule &rule : _rules()) {
        for (const QString &keyword : rule.keywords) {
            // "US-Los Angeles" becomes "us-los angeles", passes the rows above without a hit and
            // stops in the US row at "los angeles", before "us" is tried.
            if (lower.contains(keyword))
                return &rule;
        }
    }
    return nullptr;
}

} // namespace

const QStringList &regionOrder()
{
    static const QStringList order = {_asia, _europe, _americas, _oceania, kOtherRegion};
    return order;
}

QString isoFromName(const QString &name)
{
    const Rule *rule = _match(name);
    return rule ? rule->iso : kUnknownIso;
}

QString regionFromName(const QString &name)
{
    const Rule *rule = _match(name);
    return rule ? rule->region : kOtherRegion;
}

int regionSortIndex(const QString &region)
{
    const qsizetype index = regionOrder().indexOf(region);
    // The known labels take 0 to 4, with kOtherRegion at 4, so an unlisted label sorts after all
    // of them. Adding a fifth named region would move kOtherRegion to 5 and make the two tie.
    return index < 0 ? 5 : static_cast<int>(index);
}

} // namespace NodeInference
