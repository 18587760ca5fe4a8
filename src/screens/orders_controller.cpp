/*
 * Loads the account's orders into a list model and runs payment or cancellation for one pending
 * order at a time. The coroutines wait on the order repository and report to the view through
 * changed, message or a request signal. m_busyTradeNo links the steps: repayTask sets it, it stays
 * set while the view offers payment methods, and payTask or paymentDeclined releases it, whereas
 * cancelTask sets and clears it within one run. Since the controller may be destroyed during a
 * wait, the tasks check a QPointer to it before using members again.
 */
#include "screens/orders_controller.h"

#include "api/api_exception.h"
#include "api/order_repository.h"
#include "app/app_scope.h"
#include "screens/checkout_rules.h"
#include "state/app_state.h"
#include "util/detached.h"

#include <algorithm>

OrdersController::OrdersController(QObject *parent)
    : QObject(parent)
    , m_state(AppScope::current())
{
}

void OrdersController::componentComplete()
{
    // A list or failure already on hand, from an earlier reload for instance, is kept.
    if (!m_hasData && !m_error)
        reload();
}

QString OrdersController::errorText() const
{
    return m_error ? ApiException::userMessage(m_error, QStringLiteral("加载失败，请稍后再试")) : QString();
}

QString OrdersController::cancelQuestion(const QString &tradeNo)
{
    return QStringLiteral("确认取消订单 ") + tradeNo + QStringLiteral("？已取消的订单不可恢复。");
}

void OrdersController::reload()
{
    // A QCoro task runs at once up to its first wait, so the old list is gone and changed has been
    // emitted when this returns.
    Detached::start(load());
}

QCoro::Task<> OrdersController::load()
{
    QPointer<OrdersController> self(this);
    OrderRepository *repository = m_state ? m_state->services().orderRepository : nullptr;
    // Neither data nor error marks the loading state. With the list emptied as well,
    // isPendingOrder refuses every order until the new list arrives.
    m_hasData = false;
    m_error = nullptr;
    m_orders.setOrders({});
    Q_EMIT changed();
    try {
        // A missing repository takes the same path as a failed request.
        if (!repository)
            throw ApiException(QStringLiteral("加载失败，请稍后再试"), QStringLiteral("API_ERROR"));
        OrderList orders = co_await repository->fetchOrders();
        if (!self)
            co_return;
        m_orders.setOrders(std::move(orders));
        m_hasData = true;
    } catch (...) {
        if (!self)
            co_return;
        m_error = std::current_exception();
    }
    Q_EMIT changed();
}

// True only for an order in the loaded list; an unknown number counts as not pending.
bool OrdersController::isPendingOrder(const QString &tradeNo) const
{
    const OrderList &orders = m_orders.orders();
    return std::any_of(orders.begin(), orders.end(),
                       [&](const OrderItem &order) { return order.isPending() && order.tradeNo == tradeNo; });
}

void OrdersController::setBusy(std::optional<QString> tradeNo)
{
    // Repeating the current value, including none, emits nothing.
    if (m_busyTradeNo == tradeNo)
        return;
    m_busyTradeNo = std::move(tradeNo);
    Q_EMIT changed();
}

void OrdersController::repay(const QString &tradeNo)
{
    Detached::start(repayTask(tradeNo));
}

// The number is taken by value because the task can outlive the caller's reference.
QCoro::Task<> OrdersController::repayTask(QString tradeNo)
{
    // One order at a time: a press during another action does nothing.
    if (busy() || !isPendingOrder(tradeNo))
        co_return;
    OrderRepository *repository = m_state ? m_state->services().orderRepository : nullptr;
    if (!repository)
        co_return;
    QPointer<OrdersController> self(this);
    // Marked before the wait, so a second press meets busy() and stops.
    setBusy(tradeNo);
    const PaymentMethodList methods = co_await repository->fetchPaymentMethods();
    if (!self)
        co_return;
    QVariantList offered;
    for (const PaymentMethod &method : methods) {
        offered << QVariantMap{{QStringLiteral("method"), method.checkoutMethod()},
                               {QStringLiteral("name"), method.name},
                               {QStringLiteral("balance"), method.isBalance()}};
    }
    // Busy stays set past the end of this task, because payTask accepts only the number held
    // there.
    Q_EMIT paymentMethodsOffered(tradeNo, offered);
}

void OrdersController::paymentDeclined(const QString &tradeNo)
{
    // With A1 busy, declining B2 leaves A1 untouched.
    if (m_busyTradeNo == tradeNo)
        setBusy(std::nullopt);
}

void OrdersController::payWith(const QString &tradeNo, const QString &method)
{
    Detached::start(payTask(tradeNo, method));
}

QCoro::Task<> OrdersController::payTask(QString tradeNo, QString method)
{
    // Only the order whose payment sheet is open.
    if (m_busyTradeNo != tradeNo)
        co_return;
    OrderRepository *repository = m_state ? m_state->services().orderRepository : nullptr;
    QPointer<OrdersController> self(this);
    QPointer<AppState> state(m_state);
    try {
        if (!repository)
            throw ApiException(QStringLiteral("支付失败，请稍后再试"), QStringLiteral("API_ERROR"));
        const nlohmann::ordered_json result = co_await repository->checkoutOrder(tradeNo, method);
        // Runs before the self check, so the profile is refreshed even when the screen closed
        // during checkout.
        if (state)
            co_await state->loadProfile();
        if (!self)
            co_return;
        if (CheckoutRules::kindOf(result) == CheckoutRules::Kind::completed) {
            Q_EMIT message(QStringLiteral("支付成功"));
            // Not awaited: busy is released while the list may still be loading.
            reload();
        } else if (const std::optional<QString> url = CheckoutRules::_extractUrl(result)) {
            if (PayLinks::openOrCopy(*url, m_opener) == PayLinks::Outcome::opened)
                Q_EMIT message(QStringLiteral("已打开支付页面，完成后请刷新订单"));
            else
                Q_EMIT message(QStringLiteral("支付链接已复制，请在浏览器中打开"));
            reload();
        } else {
            Q_EMIT message(QStringLiteral("支付请求已发起"));
        }
    } catch (const ApiException &error) {
        if (self)
            Q_EMIT message(error.message());
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("支付失败，请稍后再试"));
    }
    if (self)
        setBusy(std::nullopt);
}

void OrdersController::requestCancel(const QString &tradeNo)
{
    if (busy() || !isPendingOrder(tradeNo))
        return;
    Q_EMIT cancelConfirmationRequested(tradeNo, cancelQuestion(tradeNo));
}

void OrdersController::cancelConfirmed(const QString &tradeNo)
{
    Detached::start(cancelTask(tradeNo));
}

QCoro::Task<> OrdersController::cancelTask(QString tradeNo)
{
    // Tested again because the list or the busy order can have changed while the question was
    // open.
    if (busy() || !isPendingOrder(tradeNo))
        co_return;
    OrderRepository *repository = m_state ? m_state->services().orderRepository : nullptr;
    QPointer<OrdersController> self(this);
    setBusy(tradeNo);
    try {
        // Thrown after setBusy, so the shared ending below clears the mark in this case too.
        if (!repository)
            throw ApiException(QStringLiteral("取消失败，请稍后再试"), QStringLiteral("API_ERROR"));
        co_await repository->cancelOrder(tradeNo);
        if (!self)
            co_return;
        Q_EMIT message(QStringLiteral("订单已取消"));
        reload();
    } catch (const ApiException &error) {
        if (self)
            Q_EMIT message(error.message());
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("取消失败，请稍后再试"));
    }
    if (self)
        setBusy(std::nullopt);
}
