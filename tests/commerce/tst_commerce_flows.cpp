// Buying and paying against the panel simulator: the plan confirmation and the
// orders screen's controllers, without a window.
#include "commerce_fixture.h"
#include "panel_sim_process.h"
#include "screens/orders_controller.h"
#include "screens/plan_confirm_controller.h"
#include "app/message_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace CommerceFixture;

namespace {

// Records the links it is asked to open and answers as told.
struct RecordingOpener
{
    // Records failed attempts too, since the link is added before the answer is given.
    QStringList opened;
    bool succeeds = true;
    // The returned function holds a pointer to this object, so the object must outlive the
    // controllers using it. In return, a later change of succeeds reaches openers already handed
    // out.
    PayLinks::Opener opener()
    {
        return [this](const QString &url) {
            opened << url;
            return succeeds;
        };
    }
};

// The first argument of each recorded signal as text, in the order sent. For the message signals
// this is the wording the user sees.
QStringList texts(const QSignalSpy &spy)
{
    QStringList all;
    for (const auto &arguments : spy)
        all << arguments.at(0).toString();
    return all;
}

// The result points into the given list, so it is valid no longer than that list. A temporary list
// is fine within one expression; a pointer that is kept needs a named list. Null when the trade
// number is not found.
const OrderItem *orderWith(const OrderList &orders, const QString &tradeNo)
{
    for (const OrderItem &order : orders) {
        if (order.tradeNo == tradeNo)
            return &order;
    }
    return nullptr;
}

int pendingCount(const OrderList &orders)
{
    return int(std::count_if(orders.begin(), orders.end(), [](const OrderItem &order) { return order.isPending(); }));
}

} // namespace

// Each test starts its own panel process with startPanel(), builds a controller over the signed-in
// client, and drives it through the task methods, which runSync() waits for. Results are checked
// twice where it matters: in what the controller signals, and in the order list read back from the
// panel. The order status values met here are 0 for pending, 2 for cancelled and 3 for completed.
class TestCommerceFlows : public QObject
{
    Q_OBJECT

    PanelSimProcess m_sim;
    // Declared after the panel process, so it is destroyed before it.
    std::unique_ptr<Client> m_client;
    RecordingOpener m_browser;

    void startPanel(QStringList arguments = {})
    {
        // The old client goes first, since the new one must be built with the base URL of the
        // panel about to start.
        m_client.reset();
        // Answers worded as PHP panels word them.
        arguments << QStringLiteral("--quiet") << QStringLiteral("--style") << QStringLiteral("realistic");
        QVERIFY2(m_sim.start(arguments), qPrintable(m_sim.errorString()));
        m_client = std::make_unique<Client>(m_sim.baseUrl());
        m_client->signIn();
        // Also picks a plan and a cycle, so tests that select neither still have something to buy.
        runSync(m_client->state.loadPlans());
        // Reset in place: links and a refusal to open from an earlier test are gone.
        m_browser = {};
    }

    // The orders as the panel holds them, not as a screen shows them. It goes through
    // CountingOrders and raises fetches by one, so keep it out of a stretch where that counter is
    // compared.
    OrderList panelOrders() { return runSync(m_client->orders.fetchOrders()); }

    // A confirmation screen's controller over the signed-in state, its methods loaded.
    std::unique_ptr<PlanConfirmController> confirmation()
    {
        auto controller = std::make_unique<PlanConfirmController>();
        // The state comes first, because loadMethods() works through it. The controller keeps
        // using m_client's state and m_browser, so tests hold it as a local, gone before cleanup()
        // drops the client.
        controller->setState(&m_client->state);
        controller->setUrlOpener(m_browser.opener());
        runSync(controller->loadMethods());
        return controller;
    }

    // An orders screen's controller with its list already loaded. Orders created afterwards are
    // not in that list until the next load().
    std::unique_ptr<OrdersController> ordersScreen()
    {
        auto controller = std::make_unique<OrdersController>();
        controller->setState(&m_client->state);
        controller->setUrlOpener(m_browser.opener());
        runSync(controller->load());
        return controller;
    }

private Q_SLOTS:
    void cleanup()
    {
        // Runs after each test and each data row. The client is dropped while its panel still
        // runs, then the panel is stopped.
        m_client.reset();
        m_sim.stop();
    }

    void methodsLoadAndTheFirstIsChosen()
    {
        startPanel();
        const auto controller = confirmation();
        QVERIFY(controller->methodsLoaded());
        QStringList names;
        for (const QVariant &method : controller->methods())
            names << method.toMap().value(QStringLiteral("name")).toString();
        QCOMPARE(names, (QStringList{"支付宝", "USDT (TRC20)", "微信支付", "余额支付"}));
        // The ids are compared as doubles; 1 belongs to the first method listed.
        QCOMPARE(controller->selectedMethodId(), 1.0);
        controller->selectMethod(-1);
        // -1 is the balance, 余额支付, and a valid choice in spite of its sign.
        QCOMPARE(controller->selectedMethodId(), -1.0);
        controller->selectMethod(77); // not offered
        // An id that is not in the list leaves the earlier choice alone.
        QCOMPARE(controller->selectedMethodId(), -1.0);
    }

    void balancePaysAtOnce()
    {
        startPanel();
        m_client->state.selectPlan(QStringLiteral("1"));
        m_client->state.setBillingCycle(BillingCycle::monthly);
        const auto controller = confirmation();
        QCOMPARE(controller->planName(), QStringLiteral("体验月卡"));
        QCOMPARE(controller->priceText(), QStringLiteral("¥9.90"));
        QCOMPARE(controller->submitLabel(), QStringLiteral("确认支付 ¥9.90"));
        controller->selectMethod(-1);
        // Spaces alone count as no coupon: the order goes through at its full price.
        controller->setCouponText(QStringLiteral("  "));
        QSignalSpy messages(controller.get(), &PlanConfirmController::message);

        // submitTask() can be waited for, so everything below sees the finished purchase; submit()
        // would return while it is still running.
        runSync(controller->submitTask());
        QCOMPARE(texts(messages), QStringList{"订单已完成"});
        QCOMPARE(controller->resultKind(), QStringLiteral("completed"));
        QVERIFY(!controller->submitting());
        // Kept in a variable because order points into it.
        const OrderList orders = panelOrders();
        const OrderItem *order = orderWith(orders, controller->lastTradeNo());
        QVERIFY(order);
        QCOMPARE(order->status, 3);
        // In cents: 990 is the ¥9.90 shown on the button.
        QCOMPARE(order->totalAmount, 990);
        // The profile was read again after paying: the new plan.
        QVERIFY(m_client->state.profile().data());
        QCOMPARE(m_client->state.profile().data()->planId, std::optional<qint64>(1));
        QVERIFY(m_browser.opened.isEmpty());

        // One more press buys the same plan again only after a question.
        QSignalSpy asked(controller.get(), &PlanConfirmController::repeatPurchaseQuestion);
        const int creates = m_client->orders.creates;
        // The first purchase made plan 1 the current plan, so this press ends in the question, and
        // the creates counter stands still.
        runSync(controller->submitTask());
        QCOMPARE(asked.count(), 1);
        QVERIFY(asked.at(0).at(0).toString().contains(QStringLiteral("体验月卡")));
        QCOMPARE(m_client->orders.creates, creates);
        // With true the question is skipped: one more order is created, and asked stays at 1.
        runSync(controller->submitTask(true)); // "再次购买"
        QCOMPARE(m_client->orders.creates, creates + 1);
        QCOMPARE(asked.count(), 1);
    }

    // The numbers are method ids. Each gateway gives its link in another shape, and the test
    // expects the same outcome from all three.
    void gatewayOpensThePayPage_data()
    {
        QTest::addColumn<int>("gateway");
        QTest::newRow("link as text") << 1;
        QTest::newRow("link in payment_url") << 2;
        QTest::newRow("link in url and qr_code") << 3;
    }

    void gatewayOpensThePayPage()
    {
        QFETCH(int, gateway);
        startPanel();
        m_client->state.setBillingCycle(BillingCycle::yearly);
        const auto controller = confirmation();
        controller->selectMethod(gateway);
        QSignalSpy messages(controller.get(), &PlanConfirmController::message);

        runSync(controller->submitTask());
        // Built from the panel's address and the new order's trade number, so a link to another
        // order would fail the comparison.
        const QString expectedUrl = m_sim.baseUrl() + QStringLiteral("/pay/") + controller->lastTradeNo();
        QCOMPARE(m_browser.opened, QStringList{expectedUrl});
        QCOMPARE(texts(messages), QStringList{"已打开支付页面，完成支付后请返回查看订单状态"});
        QCOMPARE(controller->resultKind(), QStringLiteral("payLink"));
        QCOMPARE(controller->resultUrl(), expectedUrl);
        QCOMPARE(orderWith(panelOrders(), controller->lastTradeNo())->status, 0); // waits for the gateway

        // The card's own button opens it again.
        controller->openPayLink();
        // Opened a second time, now with the wording for an order that already exists.
        QCOMPARE(m_browser.opened.size(), 2);
        QCOMPARE(texts(messages).last(), QStringLiteral("已打开支付页面，完成后请返回刷新订单"));
    }

    void aLinkThatCannotBeOpenedIsCopied()
    {
        startPanel();
        const auto controller = confirmation();
        controller->selectMethod(2);
        // Set after startPanel(), which resets the opener; the controller sees the change because
        // its opener reads this object.
        m_browser.succeeds = false;
        // Emptied first, so that a link found there later was put there by this purchase.
        QGuiApplication::clipboard()->setText(QString());
        QSignalSpy messages(controller.get(), &PlanConfirmController::message);

        runSync(controller->submitTask());
        // Opening was tried once before the link was copied.
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), controller->resultUrl());
        QVERIFY(controller->resultUrl().startsWith(m_sim.baseUrl()));
        QCOMPARE(texts(messages), QStringList{"支付链接已复制，请在浏览器中打开"});

        controller->openPayLink();
        QCOMPARE(texts(messages).last(), QStringLiteral("支付链接已复制，请在浏览器中打开"));
    }

    void aPendingOrderStopsThePurchase()
    {
        startPanel({QStringLiteral("--demo-pending-order")});
        // Counted before the purchase, since the demo account already has orders.
        const int before = int(panelOrders().size());
        const auto controller = confirmation();
        QSignalSpy pending(controller.get(), &PlanConfirmController::pendingOrderFound);
        QSignalSpy messages(controller.get(), &PlanConfirmController::message);

        runSync(controller->submitTask());
        // The pending order is reported by its own signal, not as a message, and the controller is
        // free again afterwards.
        QCOMPARE(pending.count(), 1);
        QVERIFY(messages.isEmpty());
        QVERIFY(!controller->submitting());
        QVERIFY(!controller->hasResult());
        QCOMPARE(int(panelOrders().size()), before); // no new order
    }

    void aSecondPressCreatesNoSecondOrder()
    {
        // Slow answers keep the first submission under way while the second press arrives.
        startPanel({QStringLiteral("--delay-ms"), QStringLiteral("150")});
        m_client->state.selectPlan(QStringLiteral("1"));
        m_client->state.setBillingCycle(BillingCycle::monthly);
        const auto controller = confirmation();
        controller->selectMethod(-1);
        const int before = int(panelOrders().size());

        // Called without runSync(), as a button would: it returns at once, and the checks below
        // see the submission in progress.
        controller->submit();
        QVERIFY(controller->submitting());
        QCOMPARE(controller->submitLabel(), QStringLiteral("正在创建订单..."));
        QVERIFY(!controller->canSubmit());
        controller->submit();
        controller->selectMethod(1); // the rows do not react either
        QCOMPARE(controller->selectedMethodId(), -1.0);
        // Lets the event loop run until the first submission is done; ten seconds leave room for
        // several delayed answers.
        QTRY_VERIFY_WITH_TIMEOUT(controller->hasResult(), 10000);
        // Exactly one more order, though submit() was called twice.
        QCOMPARE(int(panelOrders().size()), before + 1);
    }

    void aPanelRefusalIsShownAndNothingIsKept()
    {
        startPanel();
        const auto controller = confirmation();
        controller->setCouponText(QStringLiteral("NOPE"));
        QSignalSpy messages(controller.get(), &PlanConfirmController::message);
        runSync(controller->submitTask());
        QCOMPARE(texts(messages), QStringList{"优惠券无效"});
        // A failed submission leaves no result card, so nothing on screen suggests an order
        // exists.
        QVERIFY(!controller->hasResult());
        QVERIFY(!controller->submitting());
        QVERIFY(controller->canSubmit()); // the user can try again
    }

    void aPlanThatCannotBeBought()
    {
        startPanel();
        m_client->state.selectPlan(QStringLiteral("6")); // listed at 0
        m_client->state.setBillingCycle(BillingCycle::monthly);
        const auto controller = confirmation();
        QVERIFY(controller->hasPlan());
        QVERIFY(!controller->available());
        QCOMPARE(controller->priceText(), QStringLiteral("—"));
        QCOMPARE(controller->submitLabel(), QStringLiteral("确认支付 —"));
        QVERIFY(!controller->canSubmit());
        const CountingOrders &orders = m_client->orders;
        const int fetchesBefore = orders.fetches;
        controller->selectMethod(-1);
        // Called in spite of canSubmit() being false, to show that the task refuses by itself and
        // does not rely on a disabled button.
        runSync(controller->submitTask());
        // Refused before asking the panel (which would refuse a zero price by itself).
        QCOMPARE(orders.fetches, fetchesBefore);
        // Compared with 0 rather than an earlier count, because startPanel() made a new client and
        // nothing in this test creates an order.
        QCOMPARE(orders.creates, 0);
        QCOMPARE(orders.checkouts, 0);

        // Without plans there is nothing to confirm.
        Client signedOut(m_sim.baseUrl());
        PlanConfirmController empty;
        empty.setState(&signedOut.state);
        QVERIFY(!empty.hasPlan());
    }

    // The user closes the screen just as a gateway payment is sent: the order
    // is still paid for, but no message is shown and no page opened.
    void leavingWhileTheCheckoutRunsIsQuiet()
    {
        startPanel();
        // Taken out of its unique_ptr, because the hook below deletes it; a second owner would
        // delete it again.
        auto *controller = confirmation().release();
        controller->selectMethod(1); // answers with a pay page
        QObject::connect(controller, &PlanConfirmController::message, MessageBar::instance(),
                         qOverload<const QString &>(&MessageBar::show)); // as the view does
        // The message bar is shared by the whole process, so a message left from an earlier test
        // is cleared first.
        MessageBar::instance()->hide();
        bool goneBeforeTheAnswer = false;
        // Runs inside checkoutOrder(), after the order is created and before the payment request
        // goes out. The captured locals stay valid because runSync() below does not return until
        // the task is done.
        m_client->orders.beforeCheckout = [&] {
            delete controller;
            goneBeforeTheAnswer = true;
        };

        // The submission's task outlives the controller that started it.
        runSync(controller->submitTask());
        QVERIFY(goneBeforeTheAnswer);
        QCOMPARE(m_client->orders.checkouts, 1);
        // The pay page's answer came after the controller was gone, so neither a message nor a
        // link may follow from it.
        QVERIFY(!MessageBar::instance()->shown());
        QVERIFY(m_browser.opened.isEmpty());
        QCOMPARE(panelOrders().front().status, 0); // created and sent to the gateway
    }

    void ordersListPayAndCancel()
    {
        startPanel({QStringLiteral("--demo-pending-order")});
        const auto screen = ordersScreen();
        QVERIFY(screen->hasData());
        QCOMPARE(screen->orderCount(), 3);
        const QString pending = screen->orders()->orders().front().tradeNo; // the newest
        QVERIFY(screen->orders()->orders().front().isPending());
        QSignalSpy offered(screen.get(), &OrdersController::paymentMethodsOffered);
        QSignalSpy messages(screen.get(), &OrdersController::message);

        // Paying: the methods are offered, ending with the balance.
        runSync(screen->repayTask(pending));
        // The order stays busy after the task ends, until a method is chosen or the sheet is
        // closed.
        QCOMPARE(screen->busyTradeNo(), pending);
        QCOMPARE(offered.count(), 1);
        const QVariantList methods = offered.at(0).at(1).toList();
        QCOMPARE(methods.last().toMap().value(QStringLiteral("method")).toString(), QStringLiteral("balance"));
        // Methods are passed as text: the gateway's id "1", or the word "balance", which payTask()
        // takes in the same form.
        QCOMPARE(methods.first().toMap().value(QStringLiteral("method")).toString(), QStringLiteral("1"));

        // The sheet closed without a choice: nothing sent, the buttons come back.
        screen->paymentDeclined(pending);
        QVERIFY(!screen->busy());
        QVERIFY(orderWith(panelOrders(), pending)->isPending());

        // Declining ended the first attempt, so the methods have to be offered again before
        // payTask().
        runSync(screen->repayTask(pending));
        runSync(screen->payTask(pending, QStringLiteral("balance")));
        QCOMPARE(texts(messages), QStringList{"支付成功"});
        QVERIFY(!screen->busy());
        // Polled, since the list may still be loading again after the payment.
        QTRY_VERIFY(screen->hasData());
        QCOMPARE(orderWith(screen->orders()->orders(), pending)->status, 3);
    }

    void ordersGatewayOpensThePage()
    {
        startPanel({QStringLiteral("--demo-pending-order")});
        const auto screen = ordersScreen();
        const QString pending = screen->orders()->orders().front().tradeNo;
        QSignalSpy messages(screen.get(), &OrdersController::message);
        // Taken after ordersScreen(), whose own load is not to be counted.
        const int fetchesBefore = m_client->orders.fetches;
        runSync(screen->repayTask(pending));
        runSync(screen->payTask(pending, QStringLiteral("2")));
        QCOMPARE(m_browser.opened, QStringList{m_sim.baseUrl() + QStringLiteral("/pay/") + pending});
        QCOMPARE(texts(messages), QStringList{"已打开支付页面，完成后请刷新订单"});
        // The single extra fetch is the list being read again after the pay page was opened.
        QCOMPARE(m_client->orders.fetches, fetchesBefore + 1); // read again
        QTRY_VERIFY(screen->hasData());

        // A refusal keeps the list and frees the buttons.
        m_client->state.selectPlan(QStringLiteral("3"));
        // Created behind the screen's back at a price above the demo balance, so that paying from
        // the balance is refused.
        const QString expensive = runSync(
            m_client->orders.createOrder(*m_client->state.selectedPlan(), BillingCycle::triennial, QString()));
        // The screen has to know the new order before it can be repaid.
        runSync(screen->load());
        runSync(screen->repayTask(expensive));
        runSync(screen->payTask(expensive, QStringLiteral("balance")));
        QCOMPARE(texts(messages).last(), QStringLiteral("余额不足，请选择其他支付方式"));
        QVERIFY(!screen->busy());
        // Looks at the screen's own list: the refusal has neither emptied it nor changed the
        // order.
        QVERIFY(orderWith(screen->orders()->orders(), expensive)->isPending());
    }

    void cancellingAsksFirst()
    {
        startPanel({QStringLiteral("--demo-pending-order")});
        const auto screen = ordersScreen();
        const QString pending = screen->orders()->orders().front().tradeNo;
        QSignalSpy asked(screen.get(), &OrdersController::cancelConfirmationRequested);
        QSignalSpy messages(screen.get(), &OrdersController::message);

        screen->requestCancel(pending);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.at(0).at(1).toString(), QStringLiteral("确认取消订单 %1？已取消的订单不可恢复。").arg(pending));
        // Read from the panel, not the screen, to prove that asking alone changes nothing there.
        QVERIFY(orderWith(panelOrders(), pending)->isPending()); // nothing sent yet

        // What the view calls once the user agrees; it sends the cancellation without asking
        // again.
        runSync(screen->cancelTask(pending));
        QCOMPARE(texts(messages), QStringList{"订单已取消"});
        QCOMPARE(orderWith(panelOrders(), pending)->status, 2);
        QTRY_VERIFY(screen->hasData());
        QCOMPARE(pendingCount(screen->orders()->orders()), 0);

        // A cancelled order offers nothing any more.
        asked.clear();
        screen->requestCancel(pending);
        QVERIFY(asked.isEmpty());
    }

    void oneOrderAtATime()
    {
        startPanel({QStringLiteral("--demo-pending-order")});
        // Created before the screen is built, so that its first load lists both pending orders.
        const QString second = runSync(
            m_client->orders.createOrder(*m_client->state.selectedPlan(), BillingCycle::monthly, QString()));
        const auto screen = ordersScreen();
        QStringList pending;
        for (const OrderItem &order : screen->orders()->orders()) {
            if (order.isPending())
                pending << order.tradeNo;
        }
        QCOMPARE(pending.size(), 2);
        QSignalSpy offered(screen.get(), &OrdersController::paymentMethodsOffered);
        QSignalSpy asked(screen.get(), &OrdersController::cancelConfirmationRequested);

        runSync(screen->repayTask(pending[0]));
        QCOMPARE(screen->busyTradeNo(), pending[0]);
        // Asking to cancel, repaying, cancelling and paying the other order must all do nothing
        // while the first order is busy.
        screen->requestCancel(pending[1]);
        runSync(screen->repayTask(pending[1]));
        runSync(screen->cancelTask(pending[1]));
        runSync(screen->payTask(pending[1], QStringLiteral("balance"))); // not the order whose sheet is open
        // Still the one offer made for the first order.
        QCOMPARE(offered.count(), 1);
        QVERIFY(asked.isEmpty());
        // Neither the cancellation nor the payment reached the panel, and the first order keeps
        // its place as the busy one.
        QCOMPARE(pendingCount(panelOrders()), 2);
        QCOMPARE(screen->busyTradeNo(), pending[0]);
        QVERIFY(pending.contains(second));
    }
};

// The clipboard needs a QGuiApplication, which the guiless variant would not create.
QTEST_MAIN(TestCommerceFlows)
#include "tst_commerce_flows.moc"
