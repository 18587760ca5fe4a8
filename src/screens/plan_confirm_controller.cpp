/*
 * Turns the selected plan into an order and sends it to checkout, keeping what the confirmation
 * view displays along the way. The state's change signal refreshes a cached plan view, while a
 * separate load fetches the payment methods; canSubmit joins both with the submitting flag.
 * submitTask then looks for pending orders, creates the order, checks it out, refreshes the
 * profile and stores the answer, from which the result getters and reactToCheckout work. The
 * screen can close during these waits, so the coroutines test a guarded pointer before touching
 * members again.
 */
#include "screens/plan_confirm_controller.h"

#include "api/api_exception.h"
#include "api/order_repository.h"
#include "app/app_scope.h"
#include "models/plan.h"
#include "screens/checkout_rules.h"
#include "state/app_state.h"
#include "util/detached.h"

#include <algorithm>

PlanConfirmController::PlanConfirmController(QObject *parent)
    : QObject(parent)
{
    // Using setState also makes the connection and fills the plan view. With no current state it
    // returns early and the view keeps its defaults.
    setState(AppScope::current());
}

void PlanConfirmController::setState(AppState *state)
{
    if (state == m_state)
        return;
    disconnect(m_stateConnection);
    m_state = state;
    if (m_state)
        m_stateConnection = connect(m_state, &AppState::changed, this, &PlanConfirmController::followState);
    followState();
}

void PlanConfirmController::componentComplete()
{
    start();
}

// Builds a complete new view and compares it member by member, so state changes that do not touch
// the plan emit nothing. Without a selected plan the defaults apply: a dash as price and 0 cents.
void PlanConfirmController::followState()
{
    PlanView next;
    const Plan *plan = m_state ? m_state->selectedPlan() : nullptr;
    if (plan) {
        const BillingCycle cycle = m_state->billingCycle();
        next.present = true;
        next.name = plan->name;
        next.subtitle = plan->subtitle;
        next.icon = static_cast<int>(plan->icon);
        next.accent = plan->accent;
        next.cycleLabel = BillingCycles::label(cycle);
        // available() tests this figure: 1500 counts as offered, 0 does not, and canSubmit then
        // stays false.
        next.priceCents = plan->priceCentsFor(cycle);
        next.priceText = plan->availableFor(cycle) ? QStringLiteral("¥") + plan->priceYuanFor(cycle) : QStringLiteral("—");
    }
    if (next == m_plan)
        return;
    m_plan = next;
    Q_EMIT planChanged();
    Q_EMIT changed(); // the submit label and whether it can be pressed
}

void PlanConfirmController::setCouponText(const QString &text)
{
    if (text == m_coupon)
        return;
    m_coupon = text;
    Q_EMIT changed();
}

QVariantList PlanConfirmController::methods() const
{
    QVariantList list;
    if (!m_methods)
        return list;
    for (const PaymentMethod &method : *m_methods) {
        // Ids reach the view as doubles, the number type of QML; selectMethod converts the same
        // way before comparing.
        list << QVariantMap{{QStringLiteral("id"), double(method.id)},
                            {QStringLiteral("name"), method.name},
                            {QStringLiteral("balance"), method.isBalance()}};
    }
    return list;
}

QString PlanConfirmController::submitLabel() const
{
    return m_submitting ? QStringLiteral("正在创建订单...") : QStringLiteral("确认支付 ") + m_plan.priceText;
}

bool PlanConfirmController::canSubmit() const
{
    // An empty method list blocks submitting just like one not yet loaded.
    return m_plan.present && available() && !m_submitting && m_methods && !m_methods->empty();
}

QString PlanConfirmController::resultKind() const
{
    if (!m_result)
        return {};
    switch (CheckoutRules::kindOf(*m_result)) {
    case CheckoutRules::Kind::completed: return QStringLiteral("completed");
    case CheckoutRules::Kind::payLink: return QStringLiteral("payLink");
    case CheckoutRules::Kind::other: break;
    }
    return QStringLiteral("other");
}

QString PlanConfirmController::resultUrl() const
{
    return m_result ? CheckoutRules::_extractUrl(*m_result).value_or(QString()) : QString();
}

QString PlanConfirmController::resultText() const
{
    return m_result ? CheckoutRules::_resultText(*m_result) : QString();
}

void PlanConfirmController::start()
{
    if (m_methodsStarted)
        return;
    // Set before the load begins, so a start() call made while it runs is ignored too.
    m_methodsStarted = true;
    Detached::start(loadMethods());
}

QCoro::Task<> PlanConfirmController::loadMethods()
{
    QPointer<PlanConfirmController> self(this);
    OrderRepository *orders = m_state ? m_state->services().orderRepository : nullptr;
    PaymentMethodList methods;
    if (orders)
        methods = co_await orders->fetchPaymentMethods();
    if (!self)
        co_return;
    // Without a repository this stores an empty list: methodsLoaded turns true while canSubmit
    // stays false.
    m_methods = std::move(methods);
    // A choice already made is kept; otherwise the first method is preselected.
    if (!m_selectedMethodId && !m_methods->empty())
        m_selectedMethodId = m_methods->front().id;
    Q_EMIT changed();
}

// The pointer leads into m_methods and holds only until that list is replaced, so submitTask
// copies the method text out before it waits.
const PaymentMethod *PlanConfirmController::selectedMethod() const
{
    if (!m_methods || !m_selectedMethodId)
        return nullptr;
    const auto it = std::find_if(m_methods->begin(), m_methods->end(),
                                 [this](const PaymentMethod &method) { return method.id == *m_selectedMethodId; });
    return it == m_methods->end() ? nullptr : &*it;
}

void PlanConfirmController::selectMethod(double id)
{
    if (m_submitting || !m_methods)
        return;
    const auto known = std::find_if(m_methods->begin(), m_methods->end(),
                                    [id](const PaymentMethod &method) { return double(method.id) == id; });
    if (known == m_methods->end() || m_selectedMethodId == known->id)
        return;
    m_selectedMethodId = known->id;
    Q_EMIT changed();
}

void PlanConfirmController::submit()
{
    Detached::start(submitTask());
}

void PlanConfirmController::submitAgain()
{
    Detached::start(submitTask(true));
}

void PlanConfirmController::setSubmitting(bool submitting)
{
    // Repeated calls are silent, which lets submitTask end with a clearing call even after the
    // success path has cleared the flag.
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    Q_EMIT changed();
}

QCoro::Task<> PlanConfirmController::submitTask(bool repeatConfirmed)
{
    // A second press while an order is under way, or a press on a disabled button, does nothing.
    if (!canSubmit())
        co_return;
    const Plan *selected = m_state->selectedPlan();
    OrderRepository *orders = m_state->services().orderRepository;
    if (!selected || !orders)
        co_return;
    if (!selectedMethod()) {
        Q_EMIT message(QStringLiteral("请先选择支付方式"));
        co_return;
    }
    // submitAgain passes true and skips only this question; the checks above run again.
    if (!repeatConfirmed && m_boughtPlanIds.contains(selected->id)) {
        Q_EMIT repeatPurchaseQuestion(QStringLiteral("「") + selected->name + QStringLiteral("」刚刚已购买成功，确定要再购买一次吗？"));
        co_return;
    }
    // Everything the steps below need is copied now: the screen may close while they wait.
    const Plan plan = *selected;
    const BillingCycle cycle = m_state->billingCycle();
    const QString coupon = m_coupon;
    const QString method = selectedMethod()->checkoutMethod();
    QPointer<PlanConfirmController> self(this);
    QPointer<AppState> state(m_state);

    // Cleared before the flag is raised, so the single changed signal from setSubmitting both
    // removes the old result and shows the progress.
    m_result.reset();
    setSubmitting(true);
    try {
        const OrderList existing = co_await orders->fetchOrders();
        if (!self)
            co_return;
        if (std::any_of(existing.begin(), existing.end(), [](const OrderItem &order) { return order.isPending(); })) {
            // Cleared before the signal, so a view reacting to it finds the submission already
            // over.
            setSubmitting(false);
            Q_EMIT pendingOrderFound();
            co_return;
        }
        // From here to the profile refresh self is not tested: creation and checkout go on with
        // the local copies even if the screen closes.
        const QString tradeNo = co_await orders->createOrder(plan, cycle, coupon);
        const nlohmann::ordered_json result = co_await orders->checkoutOrder(tradeNo, method);
        if (state)
            co_await state->loadProfile();
        if (!self)
            co_return;
        m_lastTradeNo = tradeNo;
        m_result = result;
        // Only a completed purchase arms the repeat question; an answer with a payment link leaves
        // the plan out.
        if (CheckoutRules::kindOf(result) == CheckoutRules::Kind::completed)
            m_boughtPlanIds.insert(plan.id);
        setSubmitting(false);
        Q_EMIT changed();
        reactToCheckout(result);
    } catch (const ApiException &error) {
        if (self)
            Q_EMIT message(error.message());
    } catch (...) {
        if (self)
            Q_EMIT message(QStringLiteral("创建订单失败，请稍后再试"));
    }
    if (self)
        setSubmitting(false);
}

void PlanConfirmController::reactToCheckout(const nlohmann::ordered_json &result)
{
    // Tested before the link, so a completed answer never opens a payment page.
    if (CheckoutRules::kindOf(result) == CheckoutRules::Kind::completed) {
        Q_EMIT message(QStringLiteral("订单已完成"));
        return;
    }
    const std::optional<QString> url = CheckoutRules::_extractUrl(result);
    if (!url) {
        Q_EMIT message(QStringLiteral("支付请求已生成"));
        return;
    }
    if (PayLinks::openOrCopy(*url, m_opener) == PayLinks::Outcome::opened)
        Q_EMIT message(QStringLiteral("已打开支付页面，完成支付后请返回查看订单状态"));
    else
        Q_EMIT message(QStringLiteral("支付链接已复制，请在浏览器中打开"));
}

void PlanConfirmController::openPayLink()
{
    // Empty both without a result and for a result that carries no link.
    const QString url = resultUrl();
    if (url.isEmpty())
        return;
    if (PayLinks::openOrCopy(url, m_opener) == PayLinks::Outcome::opened)
        Q_EMIT message(QStringLiteral("已打开支付页面，完成后请返回刷新订单"));
    else
        Q_EMIT message(QStringLiteral("支付链接已复制，请在浏览器中打开"));
}

void PlanConfirmController::copyResult()
{
    if (!m_result)
        return;
    PayLinks::copyToClipboard(resultText());
    Q_EMIT message(QStringLiteral("已复制支付信息"));
}
