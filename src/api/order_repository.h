#pragma once

#include "models/billing_cycle.h"
#include "models/order_item.h"
#include "models/payment_method.h"

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

class ApiClient;
class Plan;

// Orders of the account: create, pay, list and cancel, and the ways to pay.
// Failures reach the caller as ApiException, except for the payment methods.
// The client must outlive the repository.
class OrderRepository
{
public:
    explicit OrderRepository(ApiClient &client);
    virtual ~OrderRepository() = default;

    // Orders `plan` for `cycle`; a coupon is sent trimmed, and only when it is
    // not blank. Returns the trade number ("" when the panel sends none).
    virtual QCoro::Task<QString> createOrder(const Plan &plan, BillingCycle cycle, QString couponCode);
    // Pays with `method` ("balance" or a gateway's decimal id). The panel's
    // answer unchanged: true when paid, or a payment link in some shape.
    virtual QCoro::Task<nlohmann::ordered_json> checkoutOrder(QString tradeNo, QString method);
    // In the panel's order; entries that are not records are skipped.
    virtual QCoro::Task<OrderList> fetchOrders();
    // The panel's gateways (ids above 0) followed by the balance method.
    // Never fails: without an answer, the balance method alone.
    virtual QCoro::Task<PaymentMethodList> fetchPaymentMethods();
    virtual QCoro::Task<> cancelOrder(QString tradeNo);

    static nlohmann::ordered_json _orderBody(const Plan &plan, BillingCycle cycle, const QString &couponCode);
    static QString _checkoutPath(const QString &tradeNo, const QString &method);
    static QString _cancelPath(const QString &tradeNo);
    static PaymentMethodList _methodsFromData(const nlohmann::ordered_json &data);

private:
    ApiClient &m_client;
};
