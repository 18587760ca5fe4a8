// The subscription, confirmation and orders views against the panel simulator.
#include "commerce_fixture.h"
#include "panel_sim_process.h"
#include "view_harness.h"

#include <QTest>

using namespace CommerceFixture;

namespace {

// Drives three QML screens against a simulator process and checks both what the views show and
// what the client then holds. Each test gets a freshly started simulator and a new signed-in
// client with its plans loaded. The view in a test reads that client's state and, being a local
// variable, is gone before cleanup() resets the client. After a click the tests look at the state,
// at the view's own router or at a new fetch of the orders.
const QString kSubscription = QStringLiteral("qrc:/qt/qml/Veyra/screens/SubscriptionScreen.qml");
const QString kPlanConfirm = QStringLiteral("qrc:/qt/qml/Veyra/screens/sub/PlanConfirmScreen.qml");
const QString kOrders = QStringLiteral("qrc:/qt/qml/Veyra/screens/sub/OrderScreen.qml");

// Fetches the orders anew on each call and does not look at the rows of a view, so a count can
// differ from what the screen shows until the screen reloads.
int pendingOrders(Client &client)
{
    const OrderList orders = runSync(client.orders.fetchOrders());
    return int(std::count_if(orders.begin(), orders.end(), [](const OrderItem &order) { return order.isPending(); }));
}

} // namespace

class TestCommerceScreens : public QObject
{
    Q_OBJECT

    PanelSimProcess m_sim;
    // Made in init() once the simulator runs, since it takes the simulator's base URL, and reset
    // in cleanup() before the simulator stops.
    std::unique_ptr<Client> m_client;

private Q_SLOTS:
    void init()
    {
        // The pending order asked for here is the one that the tests below count: 1 before a
        // cancellation and 0 after it.
        QVERIFY2(m_sim.start({QStringLiteral("--quiet"), QStringLiteral("--demo-pending-order")}),
                 qPrintable(m_sim.errorString()));
        m_client = std::make_unique<Client>(m_sim.baseUrl());
        m_client->signIn();
        runSync(m_client->state.loadPlans());
    }

    void cleanup()
    {
        m_client.reset();
        m_sim.stop();
    }

    void subscriptionCardsFollowTheCycle()
    {
        // click() presses at a scene position and does not scroll, so whatever the test clicks has
        // to lie within this height of 1900.
        ViewHarness view(kSubscription, m_client->state, {960, 1900});
        QVERIFY(view.root);
        view.settle();
        const QList<QQuickItem *> cards = view.findAll(QStringLiteral("planCard"));
        QCOMPARE(cards.size(), 6);
        // The recommended second plan is chosen; its monthly price shows.
        QVERIFY(cards[1]->property("selected").toBool());
        QCOMPARE(cards[1]->property("priceText").toString(), QStringLiteral("¥19.90"));

        view.click(cards[2]);
        QCOMPARE(m_client->state.selectedPlanId(), QStringLiteral("3"));
        QVERIFY(cards[2]->property("selected").toBool());

        // The cycle switch offers the cycles some plan is priced for.
        auto *toggle = view.find(QStringLiteral("cycleToggle"));
        QCOMPARE(toggle->property("labels").toStringList(),
                 (QStringList{"日付", "周付", "月付", "季付", "半年", "年付", "双年", "三年", "一次性", "重置包"}));
        const QList<QQuickItem *> options = view.findAll(QStringLiteral("pillOption"), toggle);
        // Counted from zero through the labels above, index 5 is 年付.
        view.click(options[5]);
        QCOMPARE(m_client->state.billingCycle(), BillingCycle::yearly);
        QCOMPARE(cards[2]->property("priceText").toString(), QStringLiteral("¥399.00"));
        // The first plan has no yearly price and shows a dash instead of keeping the price of the
        // previous cycle.
        QCOMPARE(cards[0]->property("priceText").toString(), QStringLiteral("—"));
        QVERIFY(view.findAll(QStringLiteral("planCard")).first() == cards[0]); // the same cards, changed in place

        view.click(view.find(QStringLiteral("subscribeButton")));
        QCOMPARE(view.router.currentRoute(), QStringLiteral("/plan-confirm"));
    }

    // With an order still pending, submitting opens a dialog instead of ordering; confirming the
    // dialog leads to the orders page.
    void pendingOrderShowsTheDialogAndCreatesNothing()
    {
        ViewHarness view(kPlanConfirm, m_client->state);
        QVERIFY(view.root);
        auto *submit = view.find(QStringLiteral("submitButton"));
        QTRY_VERIFY(submit->property("actionable").toBool()); // the methods arrived
        auto *dialog = view.find<QObject>(QStringLiteral("pendingOrderDialog"));
        QVERIFY(dialog);
        QVERIFY(!dialog->property("opened").toBool());

        view.click(submit);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(pendingOrders(*m_client), 1);
        // Nothing has navigated yet: the route changes only after the dialog is confirmed.
        QVERIFY(view.router.stack().isEmpty());

        view.click(dialog->findChild<QQuickItem *>(QStringLiteral("dialogConfirm")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(view.router.currentRoute(), QStringLiteral("/profile/orders"));
    }

    void cancellingAnOrderAsksFirst()
    {
        ViewHarness view(kOrders, m_client->state);
        QVERIFY(view.root);
        // Three orders are listed but only the pending one offers a button, which is why one
        // button is expected below.
        QTRY_COMPARE(view.findAll(QStringLiteral("orderRow")).size(), 3);
        auto *dialog = view.find<QObject>(QStringLiteral("cancelOrderDialog"));
        QList<QQuickItem *> cancelButtons = view.findAll(QStringLiteral("cancelOrderButton"));
        QCOMPARE(cancelButtons.size(), 1);

        // "再想想" sends nothing.
        view.click(cancelButtons.first());
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(dialog->property("text").toString().startsWith(QStringLiteral("确认取消订单 ")));
        view.click(dialog->findChild<QQuickItem *>(QStringLiteral("dialogDismiss")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(pendingOrders(*m_client), 1);

        // The button found before the first dialog is used again, so dismissing must leave the
        // rows in place.
        view.click(cancelButtons.first());
        QTRY_VERIFY(dialog->property("opened").toBool());
        view.click(dialog->findChild<QQuickItem *>(QStringLiteral("dialogConfirm")));
        // The macro evaluates its expression again on each try, so every try fetches the orders
        // anew until the cancellation has arrived.
        QTRY_COMPARE(pendingOrders(*m_client), 0);
        // Reloaded: no order offers actions any more.
        QTRY_VERIFY(view.findAll(QStringLiteral("cancelOrderButton")).isEmpty());
        QCOMPARE(view.findAll(QStringLiteral("orderRow")).size(), 3);
    }
};

QTEST_MAIN(TestCommerceScreens)
#include "tst_commerce_screens.moc"
