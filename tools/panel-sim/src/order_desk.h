#pragma once

#include "api_exchange.h"

class AccountStore;
class Catalogue;
struct Account;
struct Order;

// Plans, orders, checkout and the simulated payment page.
class OrderDesk
{
public:
    OrderDesk(AccountStore &store, const Catalogue &catalogue);

    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }

    ApiReply plans() const;
    ApiReply paymentMethods() const;
    ApiReply create(Account &account, const ApiRequest &request);
    ApiReply checkout(Account &account, const ApiRequest &request);
    ApiReply list(Account &account) const;
    ApiReply cancel(Account &account, const ApiRequest &request);

    // The gateway's page: GET shows the order, POST pays it.
    ApiReply payPage(const QString &tradeNo, bool confirm);

    // The order is paid: the account gets the plan.
    void complete(Order &order);

private:
    Order *ownOrder(Account &account, const ApiRequest &request);
    QString payUrl(const QString &tradeNo) const;

    AccountStore &m_store;
    const Catalogue &m_catalogue;
    QString m_baseUrl;
};
