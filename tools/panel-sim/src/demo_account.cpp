/*
 * Seeds the account that demos log in with, together with past orders, a support ticket and an
 * invite code. ensureDemoAccount looks the email up first: a known account only gets its password
 * set again, an unknown one is created with plan, usage and history. Either path can end in
 * ensurePendingOrder. Nothing here calls commit on the store, so the caller has to, as main does.
 */
#include "demo_account.h"

#include "account_store.h"
#include "sim_clock.h"

#include <QDateTime>

namespace {

using SimClock::kDay;
using SimClock::kGiB;

void seedHistory(AccountStore &store, const Account &account, qint64 now)
{
    Order paid;
    paid.userId = account.id;
    paid.planId = 2;
    paid.period = QStringLiteral("month_price");
    paid.totalAmount = 1990;
    paid.status = 3;
    paid.createdAt = paid.updatedAt = now - 7 * kDay;
    store.addOrder(paid);

    Order cancelled;
    cancelled.userId = account.id;
    cancelled.planId = 3;
    cancelled.period = QStringLiteral("year_price");
    cancelled.totalAmount = 35910;
    // 10 % of a 39900 price is 3990, which leaves the 35910 above; OrderDesk::create calculates
    // coupon orders the same way.
    cancelled.discountAmount = 3990;
    cancelled.couponCode = QStringLiteral("VEYRA10");
    cancelled.status = 2;
    cancelled.createdAt = cancelled.updatedAt = now - 12 * kDay;
    store.addOrder(cancelled);

    Ticket ticket;
    ticket.userId = account.id;
    ticket.subject = QStringLiteral("日本节点晚高峰速度慢");
    ticket.status = 2;
    ticket.createdAt = now - 3 * kDay;
    ticket.updatedAt = now - 3 * kDay + 1800;
    ticket.messages = {
        {store.nextMessageId(), true, QStringLiteral("晚上 9 点左右日本 东京 01 只有 2 Mbps，其他时间正常。"),
         ticket.createdAt},
        {store.nextMessageId(), false,
         QStringLiteral("您好，晚高峰线路拥堵，我们已为该节点扩容，今晚起应有明显改善，请再观察一下。"),
         ticket.updatedAt},
    };
    store.addTicket(ticket);

    store.addInviteCode(account.id);
}

} // namespace

// A standard-plan month ordered an hour ago and never paid.
void ensurePendingOrder(AccountStore &store, const Account &account, qint64 now)
{
    // One open order (status 0) is enough to stop, so repeated starts on the same state file do
    // not pile up unpaid orders.
    for (const Order &order : store.orders()) {
        if (order.userId == account.id && order.status == 0)
            return;
    }
    Order pending;
    pending.userId = account.id;
    pending.planId = 2;
    pending.period = QStringLiteral("month_price");
    pending.totalAmount = 1990;
    pending.status = 0;
    pending.createdAt = pending.updatedAt = now - 3600;
    store.addOrder(pending);
}

void ensureDemoAccount(AccountStore &store, const DemoAccount &demo)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (Account *existing = store.accountByEmail(demo.email)) {
        existing->password = PasswordHash::make(demo.password);
        if (demo.pendingOrder)
            ensurePendingOrder(store, *existing, now);
        return;
    }
    Account &account = store.addAccount(demo.email, demo.password);
    account.planId = 2;
    account.transferEnable = 100 * kGiB;
    account.uploaded = qint64(4.2 * kGiB);
    account.downloaded = qint64(33.3 * kGiB);
    // The paid order in the history is 7 days old, so 23 days ahead completes a 30-day month.
    account.expiredAt = now + 23 * kDay;
    account.balance = 5000; // pays the cheapest monthly plan several times
    account.commissionBalance = 1234;
    account.commissionCount = 3;
    account.affStatus = 2;
    account.affApplyRequired = true;
    account.agentLevel = 1;
    // Filled by position, so the values must follow the field order of AgentFigures.
    account.agent = {8650, 2, 11, 37, 3980, 25870, 96340};
    account.createdAt = now - 120 * kDay;
    account.deviceIds.append(QStringLiteral("dev:0123456789abcdef0123456789abcdef"));
    seedHistory(store, account, now);
    if (demo.pendingOrder)
        ensurePendingOrder(store, account, now);
}
