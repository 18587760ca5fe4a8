// Plans, payment methods, orders, checkout and the payment page. Each test runs
// its own simulator so that balances and subscriptions start from the seed.
#include "panel_sim_process.h"
#include "sim_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTest>

namespace {

// The cast comes before the shift so that products stay 64-bit: 50 * kGiB in checkout() is
// 53687091200, far beyond a 32-bit int.
constexpr qint64 kGiB = qint64(1) << 30;
// Both values travel in the query string, so checkout requests are posted without a body. Filling
// %1 and %2 in one arg() call keeps a percent sign in the first value from being taken for the
// second placeholder.
const QString kCheckout = QStringLiteral("/api/v1/user/order/checkout?trade_no=%1&method=%2");

// planId is a QJsonValue rather than an integer so that a row can send the id as a number or as
// text. An empty coupon leaves the key out altogether instead of sending an empty code.
QJsonObject orderBody(const QJsonValue &planId, const QString &period, const QString &coupon = {})
{
    QJsonObject body{{QStringLiteral("plan_id"), planId}, {QStringLiteral("period"), period}};
    if (!coupon.isEmpty())
        body.insert(QStringLiteral("coupon_code"), coupon);
    return body;
}

// Fetches the whole order list on each call, so the result shows what the simulator holds at that
// moment. An unknown trade number gives an empty object.
QJsonObject findOrder(SimClient &client, const QString &tradeNo)
{
    for (const QJsonValue &order : client.get(QStringLiteral("/api/v1/user/order/fetch")).data().toArray()) {
        if (order[QStringLiteral("trade_no")].toString() == tradeNo)
            return order.toObject();
    }
    return {};
}

// The tests rely on 0 for an order waiting for payment, 2 for a cancelled one and 3 for a paid
// one. The default of -1 matters: a plain toInt() would turn an order that was not found into 0,
// which reads as pending.
int orderStatus(SimClient &client, const QString &tradeNo)
{
    return findOrder(client, tradeNo).value(QStringLiteral("status")).toInt(-1);
}

// The payment link inside a gateway's checkout answer (text or object).
QString payLink(const QJsonValue &answer)
{
    if (answer.isString())
        return answer.toString();
    // The first key holding a string wins. Indexing a value that is not an object gives an
    // undefined value, so an answer such as true falls through to the null string below and fails
    // the link comparison in checkout().
    for (const char *key : {"url", "payment_url", "pay_url"}) {
        if (answer[QLatin1String(key)].isString())
            return answer[QLatin1String(key)].toString();
    }
    return {};
}

} // namespace

// Qt Test runs init() before each test function and again before each data row, so the rows of one
// table cannot influence each other through balances or orders. The tests talk to the simulator
// only over HTTP, through clients they create themselves.
class TestPanelCommerce : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void catalogue();
    void createOrder_data();
    void createOrder();
    void checkout_data();
    void checkout();
    void checkoutRefusals_data();
    void checkoutRefusals();
    void cancel();
    void demoPendingOrder();

private:
    // Shares its name with the test slot but is declared outside the slots section, so Qt Test
    // does not run it as a test.
    QString createOrder(SimClient &client, qint64 planId, const QString &period);

    // Started anew by init() for each row, so its baseUrl() has to be read inside the test and not
    // kept from one test to the next.
    PanelSimProcess m_sim;
};

void TestPanelCommerce::init()
{
    QStringList arguments{QStringLiteral("--quiet"), QStringLiteral("--style"), QStringLiteral("clean")};
    // The comparison is with the slot's name as text. If demoPendingOrder() is renamed, this
    // string has to change too, or the test runs without the flag that creates its order.
    if (QTest::currentTestFunction() == QLatin1String("demoPendingOrder"))
        arguments << QStringLiteral("--demo-pending-order");
    // A failed check in init() makes Qt Test skip the test body, so a simulator that did not start
    // is reported once here with its own error text.
    QVERIFY2(m_sim.start(arguments), qPrintable(m_sim.errorString()));
}

// Reports failure through an empty string, which callers check. QVERIFY cannot be used here
// because it expands to a bare return, which does not compile in a function returning QString.
QString TestPanelCommerce::createOrder(SimClient &client, qint64 planId, const QString &period)
{
    return client.post(QStringLiteral("/api/v1/user/order/save"), orderBody(planId, period))
        .data()
        .toString();
}

void TestPanelCommerce::catalogue()
{
    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());

    const QJsonArray plans = client.get(QStringLiteral("/api/v1/user/plan/fetch")).data().toArray();
    QVERIFY(plans.size() >= 3);
    // These flags gather evidence over the whole catalogue: one plan with the property is enough,
    // and no particular plan has to carry it.
    bool html = false, markdown = false, recommendedByName = false, freePlan = false;
    QSet<QString> offeredPeriods;
    for (const QJsonValue &plan : plans) {
        const QString content = plan[QStringLiteral("content")].toString();
        html |= content.contains(QStringLiteral("<p>"));
        markdown |= content.contains(QStringLiteral("- ")) || content.contains(QStringLiteral("* "));
        recommendedByName |= plan[QStringLiteral("name")].toString().contains(QStringLiteral("专业"));
        // Plan ids are served as JSON numbers, even though an order may also name its plan as
        // text; see the "plan id as text" row.
        QVERIFY(plan[QStringLiteral("id")].isDouble());
        // A missing or non-numeric value reads as 0 here, so asking for more than 0 also proves
        // that the field is present as a number.
        QVERIFY(plan[QStringLiteral("transfer_enable")].toInteger() > 0);
        // Price fields are found by their suffix, so a new period is covered without a change
        // here. A null price means that the plan does not offer that period.
        for (const QString &key : plan.toObject().keys()) {
            if (!key.endsWith(QLatin1String("_price")) || plan[key].isNull())
                continue;
            QVERIFY2(plan[key].toInteger() >= 0, qPrintable(key)); // whole cents
            // Keys are collected in a set, so month_price on several plans counts once. The size
            // check after the loop therefore asks for five different periods, not five prices. A
            // price of 0 does not count as an offered period.
            if (plan[key].toInteger() > 0)
                offeredPeriods << key;
            else
                freePlan = true;
        }
    }
    QVERIFY(html);
    QVERIFY(markdown);
    QVERIFY(recommendedByName);
    QVERIFY(freePlan); // a plan at price 0 that cannot be bought
    QVERIFY(offeredPeriods.size() >= 5);

    const QJsonArray methods = client.get(QStringLiteral("/api/v1/user/order/getPaymentMethod")).data().toArray();
    QVERIFY(!methods.isEmpty());
    for (const QJsonValue &method : methods) {
        QVERIFY(method[QStringLiteral("id")].toInteger() > 0);
        QVERIFY(!method[QStringLiteral("name")].toString().isEmpty());
        QVERIFY(!method[QStringLiteral("payment")].toString().isEmpty());
    }
}

void TestPanelCommerce::createOrder_data()
{
    QTest::addColumn<QJsonValue>("planId");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("coupon");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("total");

    // Totals are in cents, so 990 is 9.90. checkout() expects the same 990 to leave the balance
    // for this plan and period.
    QTest::newRow("monthly") << QJsonValue(1) << "month_price" << QString() << 200 << QString() << qint64(990);
    QTest::newRow("plan id as text") << QJsonValue(QStringLiteral("2")) << "quarter_price" << QString()
                                     << 200 << QString() << qint64(5490);
    // The code is typed in lower case on purpose, and the total is the amount stored on the order
    // once the coupon has been accepted.
    QTest::newRow("coupon, any letter case") << QJsonValue(3) << "year_price" << "veyra10" << 200
                                             << QString() << qint64(35910);
    // In the refused rows the total is a mere filler: createOrder() returns after comparing the
    // message and does not read it.
    QTest::newRow("unknown plan") << QJsonValue(99) << "month_price" << QString() << 400
                                  << QStringLiteral("该订阅不存在") << qint64(0);
    QTest::newRow("period not offered") << QJsonValue(1) << "year_price" << QString() << 400
                                        << QStringLiteral("该订阅周期无法购买，请选择其他周期") << qint64(0);
    QTest::newRow("unknown period") << QJsonValue(1) << "forever" << QString() << 400
                                    << QStringLiteral("该订阅周期无法购买，请选择其他周期") << qint64(0);
    QTest::newRow("unknown coupon") << QJsonValue(1) << "month_price" << "NOPE" << 400
                                    << QStringLiteral("优惠券无效") << qint64(0);
    // A price of 0 is refused with the same message as a period that is unknown or not offered, so
    // a client cannot tell these three cases apart by the text.
    QTest::newRow("free plan") << QJsonValue(6) << "month_price" << QString() << 400
                               << QStringLiteral("该订阅周期无法购买，请选择其他周期") << qint64(0);
}

void TestPanelCommerce::createOrder()
{
    QFETCH(QJsonValue, planId);
    QFETCH(QString, period);
    QFETCH(QString, coupon);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(qint64, total);

    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());
    // Posts directly instead of using the createOrder() helper, because the helper drops the
    // status and message that the refused rows compare and takes no coupon.
    const SimResponse response = client.post(QStringLiteral("/api/v1/user/order/save"),
                                             orderBody(planId, period, coupon));
    QCOMPARE(response.status, status);
    if (status != 200) {
        QCOMPARE(response.message(), message);
        return;
    }
    const QString tradeNo = response.data().toString();
    QVERIFY(!tradeNo.isEmpty());
    const QJsonObject order = findOrder(client, tradeNo);
    // An order missing from the list would also read as 0 here. The total and period checks that
    // follow are what prove that the order was found.
    QCOMPARE(order.value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(order.value(QStringLiteral("total_amount")).toInteger(), total);
    QCOMPARE(order.value(QStringLiteral("period")).toString(), period);
    QVERIFY(!order.value(QStringLiteral("plan"))[QStringLiteral("name")].toString().isEmpty());
    QVERIFY(order.value(QStringLiteral("created_at")).isDouble());
}

void TestPanelCommerce::checkout_data()
{
    QTest::addColumn<QString>("method");
    // The method is text because it goes into the query: the word "balance" or the id of a
    // gateway. The three gateway rows cover the answer shapes that payLink() understands.
    QTest::newRow("balance") << "balance";
    QTest::newRow("gateway answering a link") << "1";
    QTest::newRow("gateway answering payment_url") << "2";
    QTest::newRow("gateway answering url") << "3";
}

void TestPanelCommerce::checkout()
{
    QFETCH(QString, method);

    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());
    // Asks the simulator again on every call, so the two readings around the payment are
    // independent.
    const auto balance = [&] {
        return client.get(QStringLiteral("/api/v1/user/info")).data()[QStringLiteral("balance")].toInteger();
    };
    const qint64 balanceBefore = balance();
    const QString tradeNo = createOrder(client, 1, QStringLiteral("month_price"));
    QVERIFY(!tradeNo.isEmpty());

    const SimResponse response = client.post(kCheckout.arg(tradeNo, method));
    QCOMPARE(response.status, 200);
    // Paying from the balance is settled within the checkout request: the answer is true instead
    // of a link, and the price is gone at once.
    if (method == QLatin1String("balance")) {
        QCOMPARE(response.data(), QJsonValue(true));
        QCOMPARE(balance(), balanceBefore - 990);
    } else {
        const QString link = payLink(response.data());
        // The link must be absolute and end in the trade number, since a client hands it to a
        // browser as it stands.
        QCOMPARE(link, m_sim.baseUrl() + QStringLiteral("/pay/") + tradeNo);
        QCOMPARE(orderStatus(client, tradeNo), 0);
        // This client does not log in, so the payment page has to work without the account's
        // token, as in an outside browser.
        SimClient browser(m_sim.baseUrl());
        // Cutting off the base URL leaves "/pay/" plus the trade number, because SimClient takes
        // paths below its own base URL.
        const SimResponse page = browser.get(link.mid(m_sim.baseUrl().size()));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(tradeNo.toUtf8()));
        QCOMPARE(orderStatus(client, tradeNo), 0); // looking does not pay
        // A POST to the address of the page stands for the payment itself. The balance check after
        // it shows that money paid through a gateway is not also taken from the account.
        QCOMPARE(browser.post(link.mid(m_sim.baseUrl().size())).status, 200);
        QCOMPARE(balance(), balanceBefore);
    }

    // Paid: the account now holds the bought plan, counted from today.
    QCOMPARE(orderStatus(client, tradeNo), 3);
    const QJsonObject subscription = client.get(QStringLiteral("/api/v1/user/getSubscribe")).data().toObject();
    QCOMPARE(subscription.value(QStringLiteral("plan_id")).toInteger(), 1);
    QCOMPARE(subscription.value(QStringLiteral("transfer_enable")).toInteger(), 50 * kGiB);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 expiry = subscription.value(QStringLiteral("expired_at")).toInteger();
    // The window of 29 to 31 days, 2505600 to 2678400 seconds, leaves room for the length of the
    // month and for the time between the payment and this reading.
    QVERIFY(expiry >= now + 29 * 86400 && expiry <= now + 31 * 86400);
}

void TestPanelCommerce::checkoutRefusals_data()
{
    // Only "fresh account", "foreign order" and "paid order" are tested for in checkoutRefusals().
    // Any other text, a misspelled one included, behaves like "own order": the demo account pays
    // its own unpaid order.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("balance too low") << "fresh account" << "balance" << 400
                                     << QStringLiteral("余额不足，请选择其他支付方式");
    QTest::newRow("unknown method") << "own order" << "9" << 400 << QStringLiteral("支付方式不可用");
    // The parameter is still sent, as "method=" with nothing after it. It counts as invalid input
    // and gets 422, while a method that is named but unknown gets 400.
    QTest::newRow("no method") << "own order" << "" << 422 << QStringLiteral("请选择支付方式");
    QTest::newRow("another account's order") << "foreign order" << "balance" << 400
                                             << QStringLiteral("订单不存在");
    QTest::newRow("already paid") << "paid order" << "balance" << 400
                                  << QStringLiteral("订单状态已变更，无法支付");
}

void TestPanelCommerce::checkoutRefusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, method);
    QFETCH(int, status);
    QFETCH(QString, message);

    SimClient demo(m_sim.baseUrl());
    QVERIFY(!demo.login(kDemoEmail, kDemoPassword).isEmpty());
    SimClient fresh(m_sim.baseUrl());
    QVERIFY(!fresh.registerFresh(QStringLiteral("buyer")).isEmpty());

    SimClient &payer = situation == QLatin1String("fresh account") ? fresh : demo;
    // For "foreign order" the fresh account creates the order while payer remains the demo
    // account. In the other situations creator and payer are the same client.
    const QString tradeNo = createOrder(situation == QLatin1String("foreign order") ? fresh : payer, 1,
                                        QStringLiteral("month_price"));
    QVERIFY(!tradeNo.isEmpty());
    // The first payment has to succeed, or the second attempt would be refused for some other
    // reason or even accepted. It also shows that the demo balance covers this order, so the
    // foreign order is not refused for lack of money.
    if (situation == QLatin1String("paid order"))
        QCOMPARE(payer.post(kCheckout.arg(tradeNo, QStringLiteral("balance"))).data(), QJsonValue(true));

    const SimResponse response = payer.post(kCheckout.arg(tradeNo, method));
    QCOMPARE(response.status, status);
    QCOMPARE(response.message(), message);
}

void TestPanelCommerce::cancel()
{
    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());
    // A pending order does not stop the panel from taking another.
    const QString first = createOrder(client, 1, QStringLiteral("month_price"));
    const QString second = createOrder(client, 2, QStringLiteral("month_price"));
    QVERIFY(!first.isEmpty() && !second.isEmpty() && first != second);

    QCOMPARE(client.post(QStringLiteral("/api/v1/user/order/cancel?trade_no=%1").arg(first)).data(),
             QJsonValue(true));
    // Cancelling must touch only the named order, which is why the second one is checked as well.
    QCOMPARE(orderStatus(client, first), 2);
    QCOMPARE(orderStatus(client, second), 0);

    // Cancelling is not repeatable: the second request is an error, not a silent success.
    const SimResponse again = client.post(QStringLiteral("/api/v1/user/order/cancel?trade_no=%1").arg(first));
    QCOMPARE(again.status, 400);
    QCOMPARE(again.message(), QStringLiteral("只有待支付的订单可以取消"));
    QCOMPARE(client.post(kCheckout.arg(first, QStringLiteral("balance"))).status, 400);

    // The payment page refuses a cancelled order.
    SimClient browser(m_sim.baseUrl());
    // 409 stands for an order that exists but can no longer be paid, 404 below for a trade number
    // that matches no order. The status is read again in between because a refused payment must
    // not revive the order.
    QCOMPARE(browser.post(QStringLiteral("/pay/") + first).status, 409);
    QCOMPARE(orderStatus(client, first), 2);
    QCOMPARE(browser.post(QStringLiteral("/pay/0000")).status, 404);
}


void TestPanelCommerce::demoPendingOrder()
{
    SimClient client(m_sim.baseUrl());
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());
    QStringList pending;
    for (const QJsonValue &order : client.get(QStringLiteral("/api/v1/user/order/fetch")).data().toArray()) {
        if (order[QStringLiteral("status")].toInt() == 0)
            pending << order[QStringLiteral("trade_no")].toString();
    }
    // The exact count matters: init() passed the flag for this test, and it must add one pending
    // order while the rest of the seeded history is already settled.
    QCOMPARE(pending.size(), 1);
    // It is an ordinary order: it can be paid.
    QCOMPARE(client.post(kCheckout.arg(pending.first(), QStringLiteral("balance"))).data(), QJsonValue(true));
}

// A guiless main still provides the QCoreApplication that networking and child processes need. The
// moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPanelCommerce)
#include "tst_panel_commerce.moc"
