// The plan, order and payment-method models read from panel records.
#include "models/billing_cycle.h"
#include "models/order_item.h"
#include "models/payment_method.h"
#include "models/plan.h"

#include <QTest>

using Json = nlohmann::ordered_json;

// Hand-written JSON records go through the static readers of Plan, OrderItem and PaymentMethod,
// and the resulting fields are compared with literal values. Most checks come in pairs: a _data
// slot declares typed columns and fills rows, then the slot of the same name runs once per row,
// reading inputs with QFETCH and expected values with QTEST. Json has to be a declared metatype
// before it can serve as such a column. No slot keeps state, so they can run in any order or
// alone.
Q_DECLARE_METATYPE(Json)

class TestCommerceModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The three lists run parallel to kAllBillingCycles, so this also pins the order of that
    // array: index 2 has to be month_price, 月付 and /月 at once. Moving a cycle in the array breaks
    // every comparison for the moved entries.
    void billingCycleTable()
    {
        const QStringList keys{"day_price",  "week_price",     "month_price",      "quarter_price", "half_year_price",
                               "year_price", "two_year_price", "three_year_price", "onetime_price", "reset_price"};
        const QStringList labels{"日付", "周付", "月付", "季付", "半年", "年付", "双年", "三年", "一次性", "重置包"};
        const QStringList suffixes{"/日", "/周", "/月", "/季", "/半年", "/年", "/双年", "/三年", "", "/次"};
        for (int i = 0; i < 10; ++i) {
            const BillingCycle cycle = kAllBillingCycles[size_t(i)];
            QCOMPARE(BillingCycles::priceKey(cycle), keys[i]);
            QCOMPARE(BillingCycles::label(cycle), labels[i]);
            QCOMPARE(BillingCycles::priceSuffix(cycle), suffixes[i]);
            // fromIndex has to be the inverse of the array position, so an index kept elsewhere
            // leads back to the same cycle.
            QCOMPARE(BillingCycles::fromIndex(i), std::optional<BillingCycle>(cycle));
        }
        // The nearest values outside 0 to 9 give an empty optional instead of a clamped cycle.
        QVERIFY(!BillingCycles::fromIndex(-1));
        QVERIFY(!BillingCycles::fromIndex(10));
    }

    // A missing or null id is replaced by the list position written as text. A plan is recommended
    // when it sits at position 1 or when its name holds 推荐, 专业 or "pro" in any case; either reason
    // is enough.
    void planIdentityAndRecommendation_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("recommended");
        QTest::newRow("no id: the position") << Json{{"name", "基础"}} << 3 << "3" << "基础" << false;
        // With no name in the record either, the name falls back to 套餐.
        QTest::newRow("null id: the position") << Json{{"id", nullptr}} << 4 << "4" << "套餐" << false;
        QTest::newRow("numeric id") << Json{{"id", 12}, {"name", "基础"}} << 0 << "12" << "基础" << false;
        // Numbers are accepted where text is expected: the name 42 becomes "42".
        QTest::newRow("text id") << Json{{"id", "a7"}, {"name", 42}} << 0 << "a7" << "42" << false;
        // Only the position sets the flag here: the same name at positions 0 and 3 above is not
        // recommended.
        QTest::newRow("second of the list") << Json{{"id", 2}, {"name", "基础"}} << 1 << "2" << "基础" << true;
        QTest::newRow("推荐 in the name") << Json{{"name", "推荐套餐"}} << 5 << "5" << "推荐套餐" << true;
        QTest::newRow("专业 in the name") << Json{{"name", "专业版"}} << 0 << "0" << "专业版" << true;
        QTest::newRow("pro in any case") << Json{{"name", "Pro 月卡"}} << 0 << "0" << "Pro 月卡" << true;
        // The match is on a part of the name, not on a whole word, and position 2 does not help
        // it.
        QTest::newRow("PRO upper case") << Json{{"name", "SUPERPRO"}} << 2 << "2" << "SUPERPRO" << true;
    }

    void planIdentityAndRecommendation()
    {
        QFETCH(Json, record);
        QFETCH(int, position);
        const Plan plan = Plan::fromApi(record, position);
        QTEST(plan.id, "id");
        QTEST(plan.name, "name");
        QTEST(plan.recommended, "recommended");
    }

    // The content is cut into pieces at line feeds, commas and semicolons, then stripped of HTML
    // tags and Markdown marks. Pieces over 12 units and repeats are dropped, and the list stops at
    // four entries, the traffic entry included. If nothing is left, 全球节点 stands in; without
    // traffic the subtitle is 灵活套餐.
    void trafficSubtitleAndFeatures_data()
    {
        QTest::addColumn<Json>("transfer");
        QTest::addColumn<Json>("content");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("features");
        // Holds four entries: the traffic entry, which comes first, and the three pieces that the
        // next rows spell with different separators.
        const QStringList three{"100 GB 流量", "高速节点", "4K秒开", "全平台支持"};
        QTest::newRow("line feeds") << Json(100) << Json("高速节点\n4K秒开\n全平台支持") << "流量 100 GB / 周期" << three;
        QTest::newRow("full-width commas") << Json(100) << Json("高速节点，4K秒开，全平台支持") << "流量 100 GB / 周期" << three;
        QTest::newRow("full-width semicolons") << Json(100) << Json("高速节点；4K秒开；全平台支持") << "流量 100 GB / 周期" << three;
        QTest::newRow("ideographic commas, ASCII separators")
            << Json(100) << Json("高速节点、4K秒开;全平台支持") << "流量 100 GB / 周期" << three;
        QTest::newRow("HTML paragraphs")
            << Json(100) << Json("<p>高速节点</p>\n<p>4K秒开</p>\n<p class=\"x\">全平台支持</p>") << "流量 100 GB / 周期" << three;
        // Tags are removed but do not separate. The three texts join into one piece of 4 + 4 + 5 =
        // 13 units, one over the limit, so it is dropped and the fallback appears.
        QTest::newRow("HTML without line feeds: one long piece")
            << Json(0) << Json("<p>高速节点</p><p>4K秒开</p><p>全平台支持</p>") << "灵活套餐" << QStringList{"全球节点"};
        // The repeated 高速节点 counts once. Traffic plus three pieces then fill the four places, so
        // 优先客服 no longer fits.
        QTest::newRow("Markdown list with a repeat")
            << Json(50) << Json("- 高速节点\n- 高速节点\n* 4K秒开\n> 全平台支持\n- 优先客服")
            << "流量 50 GB / 周期" << QStringList{"50 GB 流量", "高速节点", "4K秒开", "全平台支持"};
        QTest::newRow("Markdown heading") << Json(0) << Json("## 亮点\n**不限速**") << "灵活套餐"
                                          << QStringList{"亮点", "不限速"};
        QTest::newRow("six short lines: three after the traffic")
            << Json(200) << Json("一\n二\n三\n四\n五\n六") << "流量 200 GB / 周期" << QStringList{"200 GB 流量", "一", "二", "三"};
        // A null transfer adds no traffic entry, which frees a place for a fourth line; the fifth
        // is still cut.
        QTest::newRow("without traffic: four lines") << Json(nullptr) << Json("一\n二\n三\n四\n五")
                                                     << "灵活套餐" << QStringList{"一", "二", "三", "四"};
        // Both sides of the length limit: the first line has exactly 12 units and stays, the
        // second has 13 and goes.
        QTest::newRow("12 units kept, 13 dropped")
            << Json(0) << Json("一二三四五六七八九十一二\n一二三四五六七八九十一二三") << "灵活套餐"
            << QStringList{"一二三四五六七八九十一二"};
        QTest::newRow("traffic as text") << Json("100") << Json(nullptr) << "流量 100 GB / 周期" << QStringList{"100 GB 流量"};
        // Text has to be a whole number to count as traffic, whereas the JSON number 100.9 in the
        // next row is cut to 100.
        QTest::newRow("decimal text: no traffic") << Json("100.5") << Json(nullptr) << "灵活套餐" << QStringList{"全球节点"};
        QTest::newRow("decimal number truncated") << Json(100.9) << Json("") << "流量 100 GB / 周期" << QStringList{"100 GB 流量"};
        QTest::newRow("only long lines") << Json(0) << Json("这一行描述文字明显超过了十二个字符的长度") << "灵活套餐"
                                         << QStringList{"全球节点"};
        // A list is not searched for texts, even though its only entry would be short enough.
        QTest::newRow("content not a text") << Json(0) << Json::array({"高速"}) << "灵活套餐" << QStringList{"全球节点"};
        QTest::newRow("blank content") << Json(0) << Json("  \n ") << "灵活套餐" << QStringList{"全球节点"};
    }

    void trafficSubtitleAndFeatures()
    {
        QFETCH(Json, transfer);
        QFETCH(Json, content);
        // Both keys are always in the record, so a null in the table tests a null member and not
        // an absent one.
        const Plan plan = Plan::fromApi({{"id", 1}, {"transfer_enable", transfer}, {"content", content}}, 0);
        QTEST(plan.subtitle, "subtitle");
        QTEST(plan.features, "features");
    }

    // Prices are whole cents. Text holding a number is read like a number, and a fraction is cut,
    // not rounded: 99.9 gives 99.
    void pricesPerCycle()
    {
        const Plan plan = Plan::fromApi({{"month_price", 1500},
                                         {"quarter_price", 0},
                                         {"half_year_price", -300},
                                         {"year_price", "15000"},
                                         {"two_year_price", nullptr},
                                         {"onetime_price", 5},
                                         {"reset_price", 99.9}},
                                        0);
        QCOMPARE(plan.priceCentsFor(BillingCycle::monthly), 1500);
        QCOMPARE(plan.priceYuanFor(BillingCycle::monthly), QStringLiteral("15.00"));
        QVERIFY(plan.availableFor(BillingCycle::monthly));
        // Cents are padded to two digits: 5 becomes 0.05, not 0.5.
        QCOMPARE(plan.priceYuanFor(BillingCycle::onetime), QStringLiteral("0.05"));
        QCOMPARE(plan.priceCentsFor(BillingCycle::yearly), 15000);
        QCOMPARE(plan.priceCentsFor(BillingCycle::reset), 99);
        // Four ways of not being on sale: daily is absent from the record, quarterly is 0,
        // halfYearly is negative and biennial is null.
        for (const BillingCycle cycle : {BillingCycle::daily, BillingCycle::quarterly, BillingCycle::halfYearly,
                                         BillingCycle::biennial}) {
            QVERIFY(!plan.availableFor(cycle));
        }
        // A cycle that is not on sale still formats as a price, so a caller has to ask
        // availableFor before showing it.
        QCOMPARE(plan.priceYuanFor(BillingCycle::daily), QStringLiteral("0.00"));
    }

    // Icon and accent depend on the position alone, which is why an empty record will do. The
    // colours are written as ARGB, with the alpha byte first.
    void iconAndAccentByPosition()
    {
        const std::array<Plan::Icon, 3> icons{Plan::Icon::globe, Plan::Icon::bolt, Plan::Icon::diamond};
        const std::array<quint32, 3> accents{0xFF3F3F46, 0xFF18181B, 0xFF52525B};
        // Two full rounds show the wrap-around: position 4 gives 4 % 3 = 1, hence the bolt and
        // 0xFF18181B again.
        for (int position = 0; position < 6; ++position) {
            const Plan plan = Plan::fromApi(Json::object(), position);
            QCOMPARE(plan.icon, icons[size_t(position % 3)]);
            QCOMPARE(plan.accent.rgba(), accents[size_t(position % 3)]);
        }
    }

    // Each field is read on its own, so one unusable member falls back to its default without
    // spoiling the others.
    void orderRecords_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("tradeNo");
        QTest::addColumn<QString>("planName");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("createdAt"); // -1: none
        QTest::newRow("complete")
            << Json{{"trade_no", "2025A"}, {"plan_name", "标准版"}, {"period", "month_price"}, {"total_amount", 1990},
                    {"status", 3}, {"created_at", 1741305600}}
            << "2025A" << "标准版" << "月付" << "19.90" << 3 << qint64(1741305600);
        // An empty plan_name counts as missing and the name inside plan is taken. The text "5"
        // means 5 cents, hence 0.05, and the time 17.9 is cut to 17.
        QTest::newRow("nested plan name, numeric trade number")
            << Json{{"trade_no", 123}, {"plan_name", ""}, {"plan", {{"name", "高级版"}}}, {"period", "half_year_price"},
                    {"total_amount", "5"}, {"status", "0"}, {"created_at", 17.9}}
            << "123" << "高级版" << "半年付" << "0.05" << 0 << qint64(17);
        // A plan given as text has no nested name to offer. The time is stricter than the amount:
        // as text it is ignored, even when it holds a valid number.
        QTest::newRow("nothing usable")
            << Json{{"plan", "高级版"}, {"period", nullptr}, {"total_amount", "abc"}, {"created_at", "1741305600"}}
            << "" << "订阅套餐" << "—" << "0.00" << 0 << qint64(-1);
        // An unknown period is shown as it came, and a status outside the known range is kept as
        // the number 7; turning it into words is left to statusLabel.
        QTest::newRow("unknown period") << Json{{"period", "custom_x"}, {"status", 7}} << "" << "订阅套餐" << "custom_x"
                                        << "0.00" << 7 << qint64(-1);
        QTest::newRow("not a record") << Json("x") << "" << "订阅套餐" << "—" << "0.00" << 0 << qint64(-1);
    }

    void orderRecords()
    {
        QFETCH(Json, record);
        QFETCH(qint64, createdAt);
        const OrderItem order = OrderItem::fromJson(record);
        QTEST(order.tradeNo, "tradeNo");
        QTEST(order.planName, "planName");
        QTEST(order.periodLabel, "period");
        QTEST(order.amountYuan(), "amount");
        QTEST(order.status, "status");
        // The table marks a missing time with -1, which is turned into an empty optional here
        // before the comparison.
        QCOMPARE(order.createdAt, createdAt < 0 ? std::nullopt : std::optional<qint64>(createdAt));
    }

    // These labels are not those of BillingCycles::label: orders say 半年付, 双年付, 三年付 and 流量重置 where
    // the cycle table says 半年, 双年, 三年 and 重置包. Neither table can replace the other.
    void orderLabels()
    {
        const QStringList keys{"day_price",  "week_price",     "month_price",      "quarter_price", "half_year_price",
                               "year_price", "two_year_price", "three_year_price", "onetime_price", "reset_price"};
        const QStringList labels{"日付", "周付", "月付", "季付", "半年付", "年付", "双年付", "三年付", "一次性", "流量重置"};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(OrderItem::_periodLabel(keys[i]), labels[i]);
        // Keys are matched with their case, so a capital M makes the key unknown and it comes back
        // unchanged; an empty key gives a dash.
        QCOMPARE(OrderItem::_periodLabel(QStringLiteral("Month_price")), QStringLiteral("Month_price"));
        QCOMPARE(OrderItem::_periodLabel(QString()), QStringLiteral("—"));

        const QStringList statuses{"未知", "待支付", "开通中", "已取消", "已支付", "已退款", "未知"};
        // The list starts at status -1, hence the shift by one: status 0 reads entry 1, 待支付. The
        // values just outside 0 to 4 both give 未知.
        for (int status = -1; status <= 5; ++status)
            QCOMPARE(OrderItem::statusLabel(status), statuses[status + 1]);
    }

    void paymentMethods_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("payment");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("method");
        QTest::newRow("gateway") << Json{{"id", 2}, {"payment", "AlipayF2F"}, {"name", "支付宝"}} << qint64(2) << "AlipayF2F"
                                 << "支付宝" << "2";
        // The channel name steps in only when name is absent. An empty name, two rows below, gives
        // the generic 支付方式 although its channel is "X".
        QTest::newRow("no name: the channel") << Json{{"id", "3"}, {"payment", "WechatPay"}} << qint64(3) << "WechatPay"
                                              << "WechatPay" << "3";
        QTest::newRow("nothing: a generic name") << Json::object() << qint64(0) << "" << "支付方式" << "0";
        QTest::newRow("empty name") << Json{{"id", 4}, {"payment", "X"}, {"name", ""}} << qint64(4) << "X" << "支付方式" << "4";
        QTest::newRow("numeric name") << Json{{"id", 5.7}, {"name", 88}} << qint64(5) << "" << "88" << "5";
        // The channel decides what checkout sends: for "balance" it is that word and not the id 9,
        // while the other rows send their id as text.
        QTest::newRow("the panel's own balance channel")
            << Json{{"id", 9}, {"payment", "balance"}, {"name", "余额"}} << qint64(9) << "balance" << "余额" << "balance";
    }

    void paymentMethods()
    {
        QFETCH(Json, record);
        const PaymentMethod method = PaymentMethod::fromJson(record);
        QTEST(method.id, "id");
        QTEST(method.payment, "payment");
        QTEST(method.name, "name");
        QTEST(method.checkoutMethod(), "method");

        // The built-in entry does not depend on the row. Its id -1 is only a marker: checkout
        // sends "balance", the same word as for the panel's own channel.
        const PaymentMethod balance = PaymentMethod::balance();
        QCOMPARE(balance.id, qint64(-1));
        QCOMPARE(balance.name, QStringLiteral("余额支付"));
        QCOMPARE(balance.checkoutMethod(), QStringLiteral("balance"));
    }
};

// No GUI application is needed, since QColor works without one.
QTEST_GUILESS_MAIN(TestCommerceModels)
#include "tst_commerce_models.moc"
