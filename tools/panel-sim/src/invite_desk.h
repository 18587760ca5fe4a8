/*
 * Declares the desk that serves invite and agent requests. It keeps only a reference to the
 * AccountStore, so the store must outlive it.
 */
#pragma once

#include "api_exchange.h"

class AccountStore;
struct Account;

// The invite programme and the agent (reseller) figures.
class InviteDesk
{
public:
    explicit InviteDesk(AccountStore &store);

    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }

    ApiReply fetch(Account &account) const;
    ApiReply generate(Account &account);
    ApiReply agentStats(Account &account) const;

    static bool canGenerate(const Account &account);

private:
    AccountStore &m_store;
    QString m_baseUrl;
};
