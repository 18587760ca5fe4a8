// What the plan and order repositories send and how they read the answers.
#include "api/api_exception.h"
#include "commerce_fixture.h"
#include "../api/panel_fixture.h"

#include <QTest>

using namespace CommerceFixture;
using Json = nlohmann::ordered_json;

// Drives a real Client against a PanelFixture and checks both sides of each call: the request the
// panel recorded and the value the repository made of the answer. A test first sets the reply with
// answerWith, then runs the call to its end with runSync, and only then looks at lastRequest. A
// reply stays in force until the next answerWith, so several calls can share one. Panel and client
// are rebuilt for every test and every data row, so no recorded request carries over.
Q_DECLARE_METATYPE(CannedReply)

namespace {

// Wraps a value as a JSON reply. Tests give the whole answer, including the outer "data" member
// that the repositories unwrap.
CannedReply json(const Json &value, int status = 200)
{
    return {status, "application/json", QByteArray::fromStdString(value.dump())};
}

// The id is set after reading, so a test can pick any text, such as "p-7", whatever fromApi makes
// of ids.
Plan planWithId(const QString &id)
{
    Plan plan = Plan::fromApi({{"id", 0}}, 0);
    plan.id = id;
    return plan;
}

} // namespace

class TestCommerceRepositories : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_panel;
    // Declared after the panel, so it is also destroyed before it if cleanup does not get to run.
    std::unique_ptr<Client> m_client;

    // Valid only once a request has been recorded, because back() needs a non-empty list.
    const RecordedRequest &lastRequest() const { return m_panel->requests.back(); }

private Q_SLOTS:
    // The panel comes first, because the client needs its address. If it is not listening, the
    // check fails here and Qt Test skips the test body.
    void init()
    {
        m_panel = std::make_unique<PanelFixture>();
        QVERIFY(m_panel->listening());
        m_client = std::make_unique<Client>(m_panel->baseUrl());
    }

    void cleanup()
    {
        // The client goes before the panel it talks to.
        m_client.reset();
        m_panel.reset();
    }

    // Bodies are compared byte by byte, so the order of the members is pinned as well. A coupon
    // that is empty after trimming is left out altogether instead of being sent as an empty text.
    void createOrderSendsPlanPeriodAndTrimmedCoupon_data()
    {
        QTest::addColumn<QString>("planId");
        QTest::addColumn<QString>("coupon");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no coupon") << "3" << "" << QByteArray(R"({"plan_id":3,"period":"month_price"})");
        QTest::newRow("blank coupon") << "3" << " \t " << QByteArray(R"({"plan_id":3,"period":"month_price"})");
        QTest::newRow("coupon trimmed") << "12" << "  ABC " << QByteArray(R"({"plan_id":12,"period":"month_price","coupon_code":"ABC"})");
        QTest::newRow("id that is not a number") << "p-7" << "" << QByteArray(R"({"plan_id":0,"period":"month_price"})");
    }

    void createOrderSendsPlanPeriodAndTrimmedCoupon()
    {
        QFETCH(QString, planId);
        QFETCH(QString, coupon);
        m_panel->answerWith(json({{"data", "T2025"}}));
        const QString tradeNo = runSync(m_client->orders.createOrder(planWithId(planId), BillingCycle::monthly, coupon));
        QCOMPARE(tradeNo, QStringLiteral("T2025"));
        QCOMPARE(lastRequest().method, QByteArray("POST"));
        QCOMPARE(lastRequest().path, QStringLiteral("/api/v1/user/order/save"));
        QTEST(lastRequest().body, "body");
    }

    // The trade number is handed on as text whatever its JSON type: the number 2025 becomes
    // "2025", and null becomes an empty text, which a caller has to expect even after a successful
    // call.
    void createOrderAnswerAsText()
    {
        m_panel->answerWith(json({{"data", 2025}}));
        QCOMPARE(runSync(m_client->orders.createOrder(planWithId("1"), BillingCycle::yearly, {})), QStringLiteral("2025"));
        QCOMPARE(lastRequest().body, QByteArray(R"({"plan_id":1,"period":"year_price"})"));
        m_panel->answerWith(json({{"data", nullptr}}));
        QCOMPARE(runSync(m_client->orders.createOrder(planWithId("1"), BillingCycle::reset, {})), QString());
    }

    // Both calls are POST requests that carry their values in the query and leave the body empty.
    // A raw & in the trade number would end the value early, so it has to arrive as %26, with the
    // space as %20 and the slash as %2F.
    void checkoutAndCancelEncodeTheirQuery()
    {
        m_panel->answerWith(json({{"data", {{"url", "https://pay.example/x"}, {"n", 1}}}}));
        const Json answer = runSync(m_client->orders.checkoutOrder(QStringLiteral("A&B C/1"), QStringLiteral("balance")));
        // The content of "data" comes back as it is, an object here and a plain true below. The
        // extra parentheses keep the macro from splitting at the commas inside the braces.
        QVERIFY(answer == (Json{{"url", "https://pay.example/x"}, {"n", 1}}));
        QCOMPARE(lastRequest().method, QByteArray("POST"));
        QCOMPARE(lastRequest().path, QStringLiteral("/api/v1/user/order/checkout"));
        QCOMPARE(lastRequest().query, QStringLiteral("trade_no=A%26B%20C%2F1&method=balance"));
        QVERIFY(lastRequest().body.isEmpty());

        m_panel->answerWith(json({{"data", true}}));
        QVERIFY(runSync(m_client->orders.checkoutOrder(QStringLiteral("T1"), QStringLiteral("2"))) == Json(true));
        QCOMPARE(lastRequest().query, QStringLiteral("trade_no=T1&method=2"));

        // Still answered by the true set above; only the request matters here.
        runSync(m_client->orders.cancelOrder(QStringLiteral("T 9")));
        QCOMPARE(lastRequest().path, QStringLiteral("/api/v1/user/order/cancel"));
        QCOMPARE(lastRequest().query, QStringLiteral("trade_no=T%209"));
        QVERIFY(lastRequest().body.isEmpty());
    }

    // One refusal serves all four calls, and each has to throw an ApiException carrying the
    // panel's own message.
    void failuresReachTheCaller()
    {
        m_panel->answerWith(json({{"code", 400}, {"message", "订单不存在"}}, 400));
        for (int call = 0; call < 4; ++call) {
            try {
                switch (call) {
                case 0: runSync(m_client->orders.checkoutOrder("T", "balance")); break;
                case 1: runSync(m_client->orders.cancelOrder("T")); break;
                case 2: runSync(m_client->orders.fetchOrders()); break;
                case 3: runSync(m_client->plans.fetchPlans()); break;
                }
                // Reached only when the call above did not throw.
                QFAIL("no failure");
            } catch (const ApiException &e) {
                QCOMPARE(e.message(), QStringLiteral("订单不存在"));
            }
        }
    }

    // Unlike the other calls, this one never passes a failure on: whatever goes wrong, the caller
    // gets a list that ends with the balance entry.
    void paymentMethodsAlwaysEndWithTheBalance_data()
    {
        QTest::addColumn<CannedReply>("reply");
        QTest::addColumn<QStringList>("names");
        // The panel's order is kept, id 2 before id 1. The text "x" is skipped, and the record
        // without a name shows its channel.
        QTest::newRow("gateways in order")
            << json({{"data", Json::array({{{"id", 2}, {"name", "支付宝"}}, "x", {{"id", 1}, {"payment", "Stripe"}}})}})
            << QStringList{"支付宝", "Stripe", "余额支付"};
        // The third record has no id, which reads as 0, so it is dropped along with 0 and -3.
        QTest::newRow("ids 0 and below dropped")
            << json({{"data", Json::array({{{"id", 0}, {"name", "零"}}, {{"id", -3}, {"name", "负"}}, {{"name", "无"}}})}})
            << QStringList{"余额支付"};
        QTest::newRow("not a list") << json({{"data", {{"id", 1}}}}) << QStringList{"余额支付"};
        QTest::newRow("server error") << CannedReply{500, "text/html", "<html>oops</html>"} << QStringList{"余额支付"};
        QTest::newRow("refusal") << json({{"code", 403}, {"message", "未登录"}}, 403) << QStringList{"余额支付"};
    }

    void paymentMethodsAlwaysEndWithTheBalance()
    {
        QFETCH(CannedReply, reply);
        QFETCH(QStringList, names);
        m_panel->answerWith(reply);
        const PaymentMethodList methods = runSync(m_client->orders.fetchPaymentMethods());
        QStringList got;
        for (const PaymentMethod &method : methods)
            got << method.name;
        QCOMPARE(got, names);
        // The comparison above returns on a mismatch, so the list has at least one entry here.
        QCOMPARE(methods.back().id, PaymentMethod::kBalanceId);
        QCOMPARE(lastRequest().path, QStringLiteral("/api/v1/user/order/getPaymentMethod"));
    }

    // Uses its own client with an address that refuses connections, so there is no HTTP answer at
    // all, and still one entry comes back.
    void paymentMethodsWithoutAnyPanel()
    {
        Client offline(refusedBaseUrl());
        const PaymentMethodList methods = runSync(offline.orders.fetchPaymentMethods());
        QCOMPARE(methods.size(), size_t(1));
        QCOMPARE(methods.front().checkoutMethod(), QStringLiteral("balance"));
    }

    void listsSkipWhatIsNotARecord()
    {
        // The 7 is dropped from the result but keeps its place in the count, and the plans have no
        // id, so their positions become visible as ids.
        m_panel->answerWith(json({{"data", Json::array({{{"name", "A"}}, 7, {{"name", "B"}}, {{"name", "C"}}})}}));
        const PlanList plans = runSync(m_client->plans.fetchPlans());
        QCOMPARE(plans.size(), size_t(3));
        // Skipped entries still count as positions: B sits at 2, C at 3.
        QCOMPARE(plans[1].id, QStringLiteral("2"));
        // Position 2 gives the third icon.
        QCOMPARE(plans[1].icon, Plan::Icon::diamond);
        QCOMPARE(plans[2].id, QStringLiteral("3"));
        // Were the skipped entry not counted, B would sit at position 1 and be recommended.
        QVERIFY(!plans[1].recommended);
        QCOMPARE(lastRequest().path, QStringLiteral("/api/v1/user/plan/fetch"));

        m_panel->answerWith(json({{"data", Json::array({{{"trade_no", "1"}}, nullptr, {{"trade_no", "2"}}})}}));
        const OrderList orders = runSync(m_client->orders.fetchOrders());
        QCOMPARE(orders.size(), size_t(2));
        QCOMPARE(orders[1].tradeNo, QStringLiteral("2"));
        QCOMPARE(lastRequest().path, QStringLiteral("/api/v1/user/order/fetch"));

        // A "data" that is not a list gives empty lists and no exception, for plans and orders
        // alike.
        m_panel->answerWith(json({{"data", "nope"}}));
        QVERIFY(runSync(m_client->plans.fetchPlans()).empty());
        QVERIFY(runSync(m_client->orders.fetchOrders()).empty());
    }
};

QTEST_GUILESS_MAIN(TestCommerceRepositories)
#include "tst_commerce_repositories.moc"
