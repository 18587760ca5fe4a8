/*
 * Takes an order from purchase to activated subscription. create stores it with status 0; checkout
 * either pays from the balance at once or returns a link to the payment page, where payPage
 * confirms it. Both ways end in complete, which sets status 3, updates the buyer's plan and
 * credits the inviter. cancel moves an open order to status 2. Orders and accounts live in
 * AccountStore, and each method that changes them commits before it replies.
 */
#include "order_desk.h"

#include "account_store.h"
#include "catalogue.h"
#include "sim_clock.h"
#include "web_pages.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrl>

#include <algorithm>

namespace {

using SimClock::kGiB;
constexpr qint64 kCommissionPercent = 10;
// The one coupon the simulator knows: 10 % off.
const QString kCouponCode = QStringLiteral("VEYRA10");
constexpr qint64 kCouponPercent = 10;

using SimClock::now;

} // namespace

OrderDesk::OrderDesk(AccountStore &store, const Catalogue &catalogue)
    : m_store(store)
    , m_catalogue(catalogue)
{
}

ApiReply OrderDesk::plans() const
{
    return ApiReply::data(m_catalogue.plansJson());
}

ApiReply OrderDesk::paymentMethods() const
{
    return ApiReply::data(m_catalogue.paymentMethodsJson());
}

ApiReply OrderDesk::create(Account &account, const ApiRequest &request)
{
    const auto body = request.jsonBody();
    if (!body)
        return ApiReply::error(400, QStringLiteral("请求参数格式错误"));
    const auto planId = integerMember(body->value(QStringLiteral("plan_id")));
    const QString period = textMember(body->value(QStringLiteral("period"))).trimmed();
    const QString coupon = textMember(body->value(QStringLiteral("coupon_code"))).trimmed();

    const PlanOffer *plan = planId ? m_catalogue.plan(*planId) : nullptr;
    if (!plan)
        return ApiReply::error(400, QStringLiteral("该订阅不存在"));
    // priceFor returns 0 for a period the plan does not offer, so misspelled period names are
    // refused here as well.
    const qint64 price = plan->priceFor(period);
    if (price <= 0)
        return ApiReply::error(400, QStringLiteral("该订阅周期无法购买，请选择其他周期"));
    qint64 discount = 0;
    if (!coupon.isEmpty()) {
        if (coupon.compare(kCouponCode, Qt::CaseInsensitive) != 0)
            return ApiReply::error(400, QStringLiteral("优惠券无效"));
        // Whole cents, rounded down: 1990 gives 199 off and a total of 1791, while 1995 also gives
        // 199.
        discount = price * kCouponPercent / 100;
    }

    Order order;
    order.userId = account.id;
    order.planId = plan->id;
    order.period = period;
    order.totalAmount = price - discount;
    order.discountAmount = discount;
    // Stores the coupon in its standard spelling, whatever case the client typed.
    order.couponCode = coupon.isEmpty() ? QString() : kCouponCode;
    order.createdAt = order.updatedAt = now();
    // The trade number is read from the stored order that addOrder returns, not from the local
    // copy.
    const QString tradeNo = m_store.addOrder(order).tradeNo;
    m_store.commit();
    return ApiReply::data(tradeNo);
}

Order *OrderDesk::ownOrder(Account &account, const ApiRequest &request)
{
    Order *order = m_store.orderByTradeNo(request.query.queryItemValue(
        QStringLiteral("trade_no"), QUrl::FullyDecoded));
    // Another user's order looks the same as a missing one, so callers report both as not
    // existing.
    return order && order->userId == account.id ? order : nullptr;
}

ApiReply OrderDesk::checkout(Account &account, const ApiRequest &request)
{
    Order *order = ownOrder(account, request);
    if (!order)
        return ApiReply::error(400, QStringLiteral("订单不存在"));
    // Only an open order may go on; paying one twice would charge the balance and extend the plan
    // again.
    if (order->status != 0)
        return ApiReply::error(400, QStringLiteral("订单状态已变更，无法支付"));
    const QString method = request.query.queryItemValue(QStringLiteral("method"),
                                                        QUrl::FullyDecoded).trimmed();
    if (method.isEmpty())
        return ApiReply::invalid(QStringLiteral("method"), QStringLiteral("请选择支付方式"));

    if (method == QLatin1String("balance")) {
        if (account.balance < order->totalAmount)
            return ApiReply::error(400, QStringLiteral("余额不足，请选择其他支付方式"));
        account.balance -= order->totalAmount;
        complete(*order);
        m_store.commit();
        return ApiReply::data(true);
    }

    bool numeric = false;
    // Text that is not a number converts to 0 with numeric false, so the check below looks at both
    // results.
    const PaymentOffer *gateway = m_catalogue.paymentMethod(method.toLongLong(&numeric));
    if (!numeric || !gateway)
        return ApiReply::error(400, QStringLiteral("支付方式不可用"));
    // Choosing a gateway only records it. The order keeps status 0 until payPage confirms it, so
    // the user can still pick another method or cancel.
    order->paymentId = gateway->id;
    order->updatedAt = now();
    m_store.commit();

    // Gateways answer in different shapes: a bare link, or an object holding it.
    const QString url = payUrl(order->tradeNo);
    QJsonValue payload = url;
    if (gateway->id == 2) {
        payload = QJsonObject{{QStringLiteral("payment_url"), url},
                              {QStringLiteral("amount"), order->totalAmount},
                              {QStringLiteral("currency"), QStringLiteral("CNY")},
                              {QStringLiteral("expire_at"), now() + 1800}};
    } else if (gateway->id == 3) {
        payload = QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("qr_code"), url}};
    }
    return ApiReply::data(payload);
}

ApiReply OrderDesk::list(Account &account) const
{
    std::vector<const Order *> own;
    for (const Order &order : m_store.orders()) {
        if (order.userId == account.id)
            own.push_back(&order);
    }
    // Newest first; orders created in the same second keep their store order.
    std::stable_sort(own.begin(), own.end(), [](const Order *a, const Order *b) {
        return a->createdAt > b->createdAt;
    });
    QJsonArray orders;
    for (const Order *order : own) {
        const PlanOffer *plan = m_catalogue.plan(order->planId);
        orders.append(QJsonObject{
            {QStringLiteral("trade_no"), order->tradeNo},
            {QStringLiteral("plan_id"), order->planId},
            {QStringLiteral("plan"),
             QJsonObject{{QStringLiteral("id"), order->planId},
                         {QStringLiteral("name"), plan ? plan->name : QString()}}},
            {QStringLiteral("period"), order->period},
            {QStringLiteral("type"), 1},
            {QStringLiteral("total_amount"), order->totalAmount},
            {QStringLiteral("discount_amount"), order->discountAmount},
            {QStringLiteral("status"), order->status},
            {QStringLiteral("payment_id"),
             order->paymentId ? QJsonValue(order->paymentId) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("created_at"), order->createdAt},
            {QStringLiteral("updated_at"), order->updatedAt},
        });
    }
    return ApiReply::data(orders);
}

ApiReply OrderDesk::cancel(Account &account, const ApiRequest &request)
{
    Order *order = ownOrder(account, request);
    if (!order)
        return ApiReply::error(400, QStringLiteral("订单不存在"));
    if (order->status != 0)
        return ApiReply::error(400, QStringLiteral("只有待支付的订单可以取消"));
    order->status = 2;
    order->updatedAt = now();
    m_store.commit();
    return ApiReply::data(true);
}

ApiReply OrderDesk::payPage(const QString &tradeNo, bool confirm)
{
    // The page is found by trade number alone and takes no account, unlike checkout and cancel.
    Order *order = m_store.orderByTradeNo(tradeNo);
    if (!order)
        return ApiReply::html(404, WebPages::payMissing(tradeNo));
    const PlanOffer *plan = m_catalogue.plan(order->planId);
    const WebPages::PayDetails details{order->tradeNo, plan ? plan->name : QString(),
                                       Catalogue::periodLabel(order->period), order->totalAmount};
    // Only an open order is completed. Confirming again after payment falls through to the switch
    // and shows the done page without adding another period.
    if (order->status == 0 && confirm) {
        complete(*order);
        m_store.commit();
        return ApiReply::html(200, WebPages::payDone(details));
    }
    switch (order->status) {
    case 0: return ApiReply::html(200, WebPages::payForm(details));
    case 2: return ApiReply::html(409, WebPages::payClosed(details));
    default: return ApiReply::html(200, WebPages::payDone(details));
    }
}

// Marks the order paid and applies it. Callers must check for status 0 first and commit
// afterwards, since this method does neither.
void OrderDesk::complete(Order &order)
{
    order.status = 3;
    order.updatedAt = now();
    Account *account = m_store.accountById(order.userId);
    const PlanOffer *plan = m_catalogue.plan(order.planId);
    // With the buyer or the plan gone, the order still counts as paid, but nothing is granted and
    // no commission is credited.
    if (!account || !plan)
        return;

    // A traffic reset clears the usage and leaves plan, allowance and expiry as they are.
    if (order.period == QLatin1String("reset_price")) {
        account->uploaded = account->downloaded = 0;
    } else {
        const bool samePlan = account->planId == plan->id;
        // Changing plan starts with zero usage; renewing the same plan keeps what has been used.
        if (!samePlan)
            account->uploaded = account->downloaded = 0;
        account->planId = plan->id;
        account->transferEnable = plan->transferGb * kGiB;
        if (const auto seconds = Catalogue::periodSeconds(order.period)) {
            const qint64 current = account->expiredAt.value_or(0);
            // Renewing early keeps the remaining time: 5 days left plus a 30-day period gives 35
            // days. An expired account, one without an expiry (0 here) or a change of plan counts
            // from now.
            const qint64 from = samePlan && current > now() ? current : now();
            account->expiredAt = from + *seconds;
        } else {
            account->expiredAt.reset(); // one-time purchase: no expiry
        }
    }
    if (account->invitedBy) {
        if (Account *inviter = m_store.accountById(*account->invitedBy)) {
            // Based on the amount after discount and rounded down to whole cents: 1990 earns 199.
            // Traffic resets earn it too, because this block runs for every period.
            const qint64 commission = order.totalAmount * kCommissionPercent / 100;
            inviter->commissionBalance += commission;
            ++inviter->commissionCount;
            // The recharge figures grow by the full order amount, not by the commission.
            inviter->agent.todayRecharge += order.totalAmount;
            inviter->agent.monthRecharge += order.totalAmount;
            inviter->agent.totalRecharge += order.totalAmount;
        }
    }
}

QString OrderDesk::payUrl(const QString &tradeNo) const
{
    // Encoded so that the trade number stays a single path segment, whatever characters it
    // contains.
    return m_baseUrl + QStringLiteral("/pay/")
           + QString::fromLatin1(QUrl::toPercentEncoding(tradeNo));
}
