#pragma once

#include "api_exchange.h"

#include <QObject>

class AccountStore;
struct Account;

// Support tickets. Support answers every new ticket and every reply with a
// canned message after a short pause, so that the conversation moves.
class TicketDesk : public QObject
{
    Q_OBJECT
public:
    TicketDesk(AccountStore &store, int supportReplyMs, QObject *parent = nullptr);

    ApiReply fetch(Account &account, const ApiRequest &request) const;
    ApiReply create(Account &account, const ApiRequest &request);
    ApiReply reply(Account &account, const ApiRequest &request);
    ApiReply close(Account &account, const ApiRequest &request);

private:
    void scheduleSupportAnswer(qint64 ticketId);

    AccountStore &m_store;
    int m_supportReplyMs;
};
