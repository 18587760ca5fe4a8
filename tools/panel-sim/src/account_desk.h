/*
 * Declares the request handler for sign-in, registration and account data, which keeps no accounts
 * itself.
 */
#pragma once

#include "api_exchange.h"

class AccountStore;
class Catalogue;
struct Account;

// Sign-in, registration and the account's own data.
class AccountDesk
{
public:
    AccountDesk(AccountStore &store, const Catalogue &catalogue);

    // Used by appConfig() alone; until it is called the base URL is empty.
    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }

    ApiReply login(const ApiRequest &request);
    ApiReply registerAccount(const ApiRequest &request);
    ApiReply checkLogin(Account &account) const;
    ApiReply subscription(Account &account) const;
    ApiReply info(Account &account) const;
    ApiReply appConfig() const;

private:
    ApiReply signedIn(Account &account);

    // Held by reference, like the catalogue, so both must outlive the desk.
    AccountStore &m_store;
    const Catalogue &m_catalogue;
    QString m_baseUrl;
};
