/*
 * Sends the account's order requests and reads the answers. The static helpers build bodies and
 * paths and assemble the payment methods without touching the network, and the coroutines add the
 * client call. Creating an order sends a JSON body, while checkout and cancel put their values in
 * the query string. Client errors pass through except in fetchPaymentMethods.
 */
#include "api/order_repository.h"

#include "api/api_client.h"
#include "models/lenient_json.h"
#include "models/plan.h"

#include <QUrl>

namespace {

QString queryValue(const QString &text)
{
    // Encoding keeps a separator inside a value from splitting the query: "a&b" becomes "a%26b".
    // The result is pure ASCII, so fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

OrderRepository::OrderRepository(ApiClient &client)
    : m_client(client)
{
}

nlohmann::ordered_json OrderRepository::_orderBody(const Plan &plan, BillingCycle cycle, const QString &couponCode)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // The panel gets the id as a number; text that does not parse as an integer is sent as 0.
    body["plan_id"] = LenientJson::parseInteger(plan.id).value_or(0);
    body["period"] = BillingCycles::priceKey(cycle).toStdString();
    // Trimming comes before the emptiness test, so a coupon of spaces leaves the key out
    // altogether.
    const QString coupon = couponCode.trimmed();
    if (!coupon.isEmpty())
        body["coupon_code"] = coupon.toStdString();
    return body;
}

QString OrderRepository::_checkoutPath(const QString &tradeNo, const QString &method)
{
    return QStringLiteral("/api/v1/user/order/checkout?trade_no=") + queryValue(tradeNo) + QStringLiteral("&method=")
           + queryValue(method);
}

QString OrderRepository::_cancelPath(const QString &tradeNo)
{
    return QStringLiteral("/api/v1/user/order/cancel?trade_no=") + queryValue(tradeNo);
}

QCoro::Task<QString> OrderRepository::createOrder(const Plan &plan, BillingCycle cycle, QString couponCode)
{
    // The body is built before the first suspension: `plan` may not outlive it.
    nlohmann::ordered_json body = _orderBody(plan, cycle, couponCode);
    const nlohmann::ordered_json data =
        co_await m_client.post(QStringLiteral("/api/v1/user/order/save"), true, std::move(body));
    co_return LenientJson::textForm(data);
}

QCoro::Task<nlohmann::ordered_json> OrderRepository::checkoutOrder(QString tradeNo, QString method)
{
    co_return co_await m_client.post(_checkoutPath(tradeNo, method), true);
}

QCoro::Task<OrderList> OrderRepository::fetchOrders()
{
    const nlohmann::ordered_json data = co_await m_client.get(QStringLiteral("/api/v1/user/order/fetch"), true);
    OrderList orders;
    if (data.is_array()) {
        for (const auto &element : data) {
            if (element.is_object())
                orders.push_back(OrderItem::fromJson(element));
        }
    }
    co_return orders;
}

PaymentMethodList OrderRepository::_methodsFromData(const nlohmann::ordered_json &data)
{
    PaymentMethodList methods;
    if (data.is_array()) {
        for (const auto &element : data) {
            if (!element.is_object())
                continue;
            PaymentMethod method = PaymentMethod::fromJson(element);
            // Drops gateways with an id of 0 or below before the balance method is added, so they
            // cannot appear beside it.
            if (method.id > 0)
                methods.push_back(std::move(method));
        }
    }
    // Reached whatever the data was, so the list is never empty: two valid gateways give three
    // entries, null gives one.
    methods.push_back(PaymentMethod::balance());
    return methods;
}

QCoro::Task<PaymentMethodList> OrderRepository::fetchPaymentMethods()
{
    nlohmann::ordered_json data;
    try {
        data = co_await m_client.get(QStringLiteral("/api/v1/user/order/getPaymentMethod"), true);
    } catch (...) {
        // The balance always works; a gateway list that cannot be read is no reason to stop a purchase.
        data = nullptr;
    }
    co_return _methodsFromData(data);
}

QCoro::Task<> OrderRepository::cancelOrder(QString tradeNo)
{
    // The answer's content is ignored; finishing without an exception is the sign of success.
    co_await m_client.post(_cancelPath(tradeNo), true);
}
