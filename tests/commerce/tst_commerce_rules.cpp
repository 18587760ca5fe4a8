// The pure rules of the commerce screens: reading a checkout answer, opening a
// pay link, the theme's plan accents and the order detail line.
#include "components/plan_display.h"
#include "models/order_item.h"
#include "screens/checkout_rules.h"
#include "screens/order_list_model.h"
#include "screens/pay_links.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <stdexcept>

using Json = nlohmann::ordered_json;

// Calls static rule functions directly and compares their results with literal values, so no panel
// is involved. The two checkout tables belong together: one covers finding a link in an answer,
// the other the text and the kind that the same sort of answer gets. Opening a link goes through a
// function the test passes in, so no browser starts, while the real clipboard is used and
// overwritten. Accent and detail-line checks build their inputs by hand.
Q_DECLARE_METATYPE(Json)

class TestCommerceRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void extractUrl_data()
    {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("url"); // empty: none
        QTest::newRow("text link, trimmed") << Json("  https://pay.example/a  ") << "https://pay.example/a";
        QTest::newRow("scheme in capitals") << Json("HTTP://PAY.example/X") << "HTTP://PAY.example/X";
        QTest::newRow("text that is no link") << Json("PAYCODE-123") << "";
        QTest::newRow("other scheme") << Json("alipays://platformapi") << "";
        QTest::newRow("url member") << Json{{"url", "https://a.example"}} << "https://a.example";
        QTest::newRow("nested data, capitals kept, blanks gone")
            << Json{{"data", {{"payment_url", "  HTTPS://PAY.EXAMPLE/Q?x=1 "}}}} << "HTTPS://PAY.EXAMPLE/Q?x=1";
        // A value of another scheme does not end the search; the next key gets its turn.
        QTest::newRow("a url of another scheme is skipped")
            << Json{{"url", "weixin://wxpay/x"}, {"pay_url", "https://b.example"}} << "https://b.example";
        // The JSON type keeps members as written, so qrcode comes first in the record, yet pay_url
        // is tried earlier and wins.
        QTest::newRow("key order, not member order")
            << Json{{"qrcode", "https://last.example"}, {"pay_url", "https://first.example"}} << "https://first.example";
        // Going down into data without finding a link returns to the outer object and carries on
        // there.
        QTest::newRow("object without a link, then a later key")
            << Json{{"data", {{"amount", 5}}}, {"qr_code", "https://qr.example"}} << "https://qr.example";
        QTest::newRow("deep object inside a key")
            << Json{{"url", {{"data", {{"url", "http://deep.example"}}}}}} << "http://deep.example";
        // The list does hold a link, but lists are not entered, so nothing is found.
        QTest::newRow("lists and numbers are skipped")
            << Json{{"url", Json::array({"https://x.example"})}, {"data", 5}, {"pay_url", nullptr}} << "";
        QTest::newRow("unknown keys are not searched") << Json{{"link", "https://x.example"}} << "";
        QTest::newRow("true") << Json(true) << "";
        QTest::newRow("list") << Json::array({"https://x.example"}) << "";
        QTest::newRow("null") << Json(nullptr) << "";
        QTest::newRow("number") << Json(12) << "";
    }

    void extractUrl()
    {
        QFETCH(Json, answer);
        QFETCH(QString, url);
        const std::optional<QString> found = CheckoutRules::_extractUrl(answer);
        QCOMPARE(found.value_or(QString()), url);
        // The comparison above cannot tell a missing result from an empty text, so this one
        // demands that no link means an empty optional.
        QCOMPARE(found.has_value(), !url.isEmpty());
    }

    // Only a plain true means completed; false is shown as a word and counts as other. Texts are
    // shown without quotes, null as nothing, and lists and objects as JSON indented by two spaces,
    // with Chinese characters left readable.
    void resultText_data()
    {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("true") << Json(true) << "订单已完成" << int(CheckoutRules::Kind::completed);
        QTest::newRow("false") << Json(false) << "false" << int(CheckoutRules::Kind::other);
        QTest::newRow("payment code") << Json("PAYCODE-123") << "PAYCODE-123" << int(CheckoutRules::Kind::other);
        // A link keeps its own address as the text; only the kind tells it from a payment code.
        QTest::newRow("link") << Json("https://p.example") << "https://p.example" << int(CheckoutRules::Kind::payLink);
        QTest::newRow("null") << Json(nullptr) << "" << int(CheckoutRules::Kind::other);
        QTest::newRow("number") << Json(42) << "42" << int(CheckoutRules::Kind::other);
        QTest::newRow("list, indented") << Json::array({1, "二"}) << "[\n  1,\n  \"二\"\n]" << int(CheckoutRules::Kind::other);
        QTest::newRow("object, indented, members in order")
            << Json{{"b", 1}, {"a", {{"c", true}}}} << "{\n  \"b\": 1,\n  \"a\": {\n    \"c\": true\n  }\n}"
            << int(CheckoutRules::Kind::other);
    }

    void resultText()
    {
        QFETCH(Json, answer);
        QTEST(CheckoutRules::_resultText(answer), "text");
        // Compared as int because the column was declared as int, which spares the enum a metatype
        // of its own.
        QTEST(int(CheckoutRules::kindOf(answer)), "kind");
    }

    // The asked column tells a link that was turned down beforehand from one the opener failed on.
    // The last two rows must not reach the opener at all: one has another scheme, the other no
    // host.
    void payLinksOpenOrCopy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("opener"); // 0: reports true, 1: reports false, 2: throws
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened") << "https://pay.example/1" << 0 << true << true;
        QTest::newRow("browser refuses") << "https://pay.example/2" << 1 << true << false;
        QTest::newRow("browser fails") << "https://pay.example/3" << 2 << true << false;
        QTest::newRow("not a web link") << "javascript:alert(1)" << 0 << false << false;
        QTest::newRow("no host") << "https://" << 0 << false << false;
    }

    void payLinksOpenOrCopy()
    {
        // There is no QFETCH for asked, since it would declare a variable with the name of the
        // flag below; QTEST reads that column itself.
        QFETCH(QString, url);
        QFETCH(int, opener);
        QFETCH(bool, opened);
        // A known text in the clipboard for each row shows later whether the link replaced it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        bool asked = false;
        const PayLinks::Outcome outcome = PayLinks::openOrCopy(url, [&](const QString &) -> bool {
            asked = true;
            // Nothing in this test catches the exception, so openOrCopy has to, and must treat it
            // like a refusal.
            if (opener == 2)
                throw std::runtime_error("no browser");
            return opener == 0;
        });
        QTEST(asked, "asked");
        QCOMPARE(outcome == PayLinks::Outcome::opened, opened);
        // A link that was not opened is never lost.
        QCOMPARE(QGuiApplication::clipboard()->text(), opened ? QStringLiteral("before") : url);
    }

    // The first three colours are the accents that plans get by position. Each theme maps them to
    // its own colours: orlivo gives zinc and ink the same primary, while bright keeps all three on
    // separate rules. A colour outside the three passes through unchanged.
    void planAccentsFollowTheTheme()
    {
        const QColor zinc = QColor::fromRgba(0xFF3F3F46);
        const QColor ink = QColor::fromRgba(0xFF18181B);
        const QColor slate = QColor::fromRgba(0xFF52525B);
        const QColor other = QColor::fromRgba(0xFF123456);
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            const AppPalette plain = AppPalettes::resolve(AppThemeId::orlivo, brightness);
            QCOMPARE(PlanDisplayRules::themeAccent(zinc, plain), plain.primary);
            QCOMPARE(PlanDisplayRules::themeAccent(ink, plain), plain.primary);
            QCOMPARE(PlanDisplayRules::themeAccent(slate, plain), plain.primaryDeep);
            QCOMPARE(PlanDisplayRules::themeAccent(other, plain), other);

            const AppPalette bright = AppPalettes::resolve(AppThemeId::bright, brightness);
            QCOMPARE(PlanDisplayRules::themeAccent(zinc, bright), bright.secondary);
            QCOMPARE(PlanDisplayRules::themeAccent(ink, bright), bright.primary);
            // Checked against a fixed colour and not a palette field, and it has to be the same in
            // light and dark.
            QCOMPARE(PlanDisplayRules::themeAccent(slate, bright).rgba(), 0xFF6D5DFCu);
            QCOMPARE(PlanDisplayRules::themeAccent(other, bright), other);
        }
        // The views pass the theme's colours one by one.
        const AppPalette bright = AppPalettes::resolve(AppThemeId::bright, Brightness::light);
        // This variant gets the theme by name, so the text "bright" has to select the same rules
        // as AppThemeId::bright.
        QCOMPARE(PlanDisplay::themeAccent(zinc, QStringLiteral("bright"), bright.primary, bright.primaryDeep, bright.secondary),
                 bright.secondary);
    }

    // The line joins trade number, period and date with a middle dot and leaves out what is
    // missing, separator included.
    void orderDetailLine()
    {
        OrderItem order = OrderItem::fromJson({{"trade_no", "T1"}, {"period", "month_price"}});
        QCOMPARE(OrderListModel::detailLine(order), QStringLiteral("T1 · 月付"));
        // The time is built in the local zone, and the line has to show the local day. Five hours
        // behind UTC, 23:30 is already 04:30 on 8 March in UTC, so formatting in UTC would show
        // the wrong date there.
        order.createdAt = QDateTime(QDate(2025, 3, 7), QTime(23, 30)).toSecsSinceEpoch();
        QCOMPARE(OrderListModel::detailLine(order), QStringLiteral("T1 · 月付 · 2025-03-07"));
        // Without a trade number the line must not begin with a separator.
        const OrderItem bare = OrderItem::fromJson({{"period", "year_price"}});
        QCOMPARE(OrderListModel::detailLine(bare), QStringLiteral("年付"));
    }
};

// The clipboard needs a QGuiApplication, so the guiless variant would not do here.
QTEST_MAIN(TestCommerceRules)
#include "tst_commerce_rules.moc"
