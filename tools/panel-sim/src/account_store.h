#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

// Salted PBKDF2 hash: the state file never holds a password in the clear.
struct PasswordHash
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;

    static PasswordHash make(const QString &password);
    bool matches(const QString &password) const;
};

// Reseller figures shown on the agent screen; seeded, not computed.
struct AgentFigures
{
    qint64 commissionBalance = 0; // cents
    qint64 todayInvites = 0;
    qint64 monthInvites = 0;
    qint64 totalInvites = 0;
    qint64 todayRecharge = 0; // cents
    qint64 monthRecharge = 0;
    qint64 totalRecharge = 0;
};

struct Account
{
    qint64 id = 0;
    QString email; // stored in lower case
    PasswordHash password;
    QStringList tokenHashes; // SHA-256 of the issued bearer tokens, newest last
    QString uuid;
    QString subscribeToken;
    std::optional<qint64> planId;
    qint64 transferEnable = 0; // bytes, 0 = unlimited
    qint64 uploaded = 0;
    qint64 downloaded = 0;
    std::optional<qint64> expiredAt; // Unix seconds; none = no expiry
    qint64 balance = 0; // cents
    qint64 commissionBalance = 0; // cents
    qint64 commissionCount = 0;
    int affStatus = 0; // 1 under review, 2 approved
    bool affApplyRequired = true;
    int agentLevel = 0;
    AgentFigures agent;
    std::optional<qint64> invitedBy;
    QStringList deviceIds;
    qint64 createdAt = 0;
    qint64 lastLoginAt = 0;
};

struct Order
{
    QString tradeNo;
    qint64 userId = 0;
    qint64 planId = 0;
    QString period; // the plan's price key, e.g. "month_price"
    qint64 totalAmount = 0; // cents, after the coupon
    qint64 discountAmount = 0;
    int status = 0; // 0 pending, 1 activating, 2 cancelled, 3 paid, 4 refunded
    qint64 paymentId = 0; // 0 = balance or not paid yet
    QString couponCode;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
};

struct TicketMessage
{
    qint64 id = 0;
    bool fromUser = false;
    QString text;
    qint64 createdAt = 0;
};

struct Ticket
{
    qint64 id = 0;
    qint64 userId = 0;
    QString subject;
    int level = 0;
    int status = 0; // 0 in progress, 1 closed, 2 answered
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    QList<TicketMessage> messages;
};

struct InviteCode
{
    qint64 id = 0;
    qint64 userId = 0;
    QString code;
    qint64 pageViews = 0;
    qint64 createdAt = 0;
};

// Everything the panel remembers between requests. With a state file, every
// commit() rewrites it atomically; without one it lives in memory only.
// Containers are deques so that references stay valid while records are added.
class AccountStore
{
public:
    explicit AccountStore(QString stateFilePath = {});

    // Reads the state file when one is set and it exists. False with a reason
    // when it cannot be used; the file is then left untouched.
    bool load(QString *error);
    // Writes the state file (no-op without one). False when writing failed.
    bool commit();

    Account *accountByEmail(const QString &email);
    Account *accountById(qint64 id);
    Account *accountByToken(const QString &token);
    Account &addAccount(const QString &email, const QString &password);
    // A new random bearer token for the account; only its hash is kept.
    QString issueToken(Account &account);

    std::deque<Order> &orders() { return m_orders; }
    Order *orderByTradeNo(const QString &tradeNo);
    Order &addOrder(Order order); // assigns a fresh trade number when empty

    std::deque<Ticket> &tickets() { return m_tickets; }
    Ticket *ticketById(qint64 id);
    Ticket &addTicket(Ticket ticket); // assigns the id
    qint64 nextMessageId() { return ++m_lastMessageId; }

    std::deque<InviteCode> &inviteCodes() { return m_inviteCodes; }
    InviteCode *inviteCodeByText(const QString &code);
    InviteCode &addInviteCode(qint64 userId); // fresh random code

    QJsonObject toJson() const;

private:
    bool fromJson(const QJsonObject &state, QString *error);
    QString freshTradeNo() const;

    QString m_stateFilePath;
    std::deque<Account> m_accounts;
    std::deque<Order> m_orders;
    std::deque<Ticket> m_tickets;
    std::deque<InviteCode> m_inviteCodes;
    qint64 m_lastAccountId = 0;
    qint64 m_lastTicketId = 0;
    qint64 m_lastMessageId = 0;
    qint64 m_lastInviteCodeId = 0;
};
