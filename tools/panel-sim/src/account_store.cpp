/*
 * Keeps accounts, orders, tickets and invite codes in memory and saves them together as one JSON
 * state file. load() belongs at the start, because it replaces the lists with the file's content.
 * Lookups and add methods hand out pointers or references to the stored records, which callers
 * change in place; nothing reaches the disk until commit() writes the full state. Passwords are
 * kept as salted PBKDF2 hashes and sign-in tokens as SHA-256 hashes, so neither can be read back.
 * With an empty file path the store works in memory only.
 */
#include "account_store.h"

#include "state_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>

namespace {

// Affects new hashes only. Each stored password carries its own count, so changing this does not
// lock out existing accounts.
constexpr int kPasswordIterations = 20000;
// An eleventh sign-in makes the oldest token invalid.
constexpr int kMaxTokensPerAccount = 10;
// fromJson() accepts exactly this number, so raising it makes existing files fail to load unless a
// conversion is added.
constexpr int kStateVersion = 1;

// The count must be a multiple of 4, because the buffer is filled in 32-bit words: 16 bytes take 4
// words and 32 take 8. A count of 10 would fill 8 bytes and leave the last 2 uninitialized.
QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The system generator draws from the operating system's secure source, which salts and tokens
    // need.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          count / int(sizeof(quint32)));
    return bytes;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    // The result is 32 bytes long. Changing that length would make existing passwords fail the
    // size check in matches().
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                              salt, iterations, 32);
}

// No salt is used, because the same token must give the same hash for accountByToken() to find it.
// The tokens are 32 random bytes, so they cannot be guessed from a word list as passwords can.
QString tokenHash(const QString &token)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QJsonValue optionalValue(const std::optional<qint64> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Null, a missing key and a text all give an empty optional, which reverses optionalValue(). A
// number with a fraction, such as 1.5, yields 0 because toInteger() falls back to its default.
std::optional<qint64> optionalInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toInteger();
}

// The keys must match those in accountFromJson(). A key changed on one side only is not reported;
// the field just comes back with its default after the next load.
QJsonObject accountToJson(const Account &a)
{
    // Salt and hash are raw bytes that need not be valid text, so they are written as Base64.
    return {
        {QStringLiteral("id"), a.id},
        {QStringLiteral("email"), a.email},
        {QStringLiteral("password"),
         QJsonObject{{QStringLiteral("salt"), QString::fromLatin1(a.password.salt.toBase64())},
                     {QStringLiteral("hash"), QString::fromLatin1(a.password.hash.toBase64())},
                     {QStringLiteral("iterations"), a.password.iterations}}},
        {QStringLiteral("token_hashes"), QJsonArray::fromStringList(a.tokenHashes)},
        {QStringLiteral("uuid"), a.uuid},
        {QStringLiteral("subscribe_token"), a.subscribeToken},
        {QStringLiteral("plan_id"), optionalValue(a.planId)},
        {QStringLiteral("transfer_enable"), a.transferEnable},
        {QStringLiteral("u"), a.uploaded},
        {QStringLiteral("d"), a.downloaded},
        {QStringLiteral("expired_at"), optionalValue(a.expiredAt)},
        {QStringLiteral("balance"), a.balance},
        {QStringLiteral("commission_balance"), a.commissionBalance},
        {QStringLiteral("commission_count"), a.commissionCount},
        {QStringLiteral("aff_status"), a.affStatus},
        {QStringLiteral("aff_apply_required"), a.affApplyRequired},
        {QStringLiteral("agent_level"), a.agentLevel},
        {QStringLiteral("agent"),
         QJsonObject{{QStringLiteral("commission_balance"), a.agent.commissionBalance},
                     {QStringLiteral("today_invites"), a.agent.todayInvites},
                     {QStringLiteral("month_invites"), a.agent.monthInvites},
                     {QStringLiteral("total_invites"), a.agent.totalInvites},
                     {QStringLiteral("today_recharge"), a.agent.todayRecharge},
                     {QStringLiteral("month_recharge"), a.agent.monthRecharge},
                     {QStringLiteral("total_recharge"), a.agent.totalRecharge}}},
        {QStringLiteral("invited_by"), optionalValue(a.invitedBy)},
        {QStringLiteral("device_ids"), QJsonArray::fromStringList(a.deviceIds)},
        {QStringLiteral("created_at"), a.createdAt},
        {QStringLiteral("last_login_at"), a.lastLoginAt},
    };
}

// Anything but an array gives an empty list. An item that is not a string stays in the list as an
// empty string.
QStringList stringList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

// Missing members become 0, empty or false, except where a default is given, so a file without a
// newer field still loads. The e-mail is taken as it stands, and accountByEmail() compares with
// trimmed lower-case text, so the file must hold it in that form.
Account accountFromJson(const QJsonObject &o)
{
    Account a;
    a.id = o.value(QStringLiteral("id")).toInteger();
    a.email = o.value(QStringLiteral("email")).toString();
    const QJsonObject password = o.value(QStringLiteral("password")).toObject();
    // Without a password object, salt and hash stay empty and the iterations 0, which matches()
    // refuses for every password.
    a.password.salt = QByteArray::fromBase64(password.value(QStringLiteral("salt")).toString().toLatin1());
    a.password.hash = QByteArray::fromBase64(password.value(QStringLiteral("hash")).toString().toLatin1());
    a.password.iterations = password.value(QStringLiteral("iterations")).toInt();
    a.tokenHashes = stringList(o.value(QStringLiteral("token_hashes")));
    a.uuid = o.value(QStringLiteral("uuid")).toString();
    a.subscribeToken = o.value(QStringLiteral("subscribe_token")).toString();
    a.planId = optionalInteger(o.value(QStringLiteral("plan_id")));
    a.transferEnable = o.value(QStringLiteral("transfer_enable")).toInteger();
    a.uploaded = o.value(QStringLiteral("u")).toInteger();
    a.downloaded = o.value(QStringLiteral("d")).toInteger();
    a.expiredAt = optionalInteger(o.value(QStringLiteral("expired_at")));
    a.balance = o.value(QStringLiteral("balance")).toInteger();
    a.commissionBalance = o.value(QStringLiteral("commission_balance")).toInteger();
    a.commissionCount = o.value(QStringLiteral("commission_count")).toInteger();
    a.affStatus = o.value(QStringLiteral("aff_status")).toInt();
    // The one flag that defaults to true: an account saved without it still has to apply.
    a.affApplyRequired = o.value(QStringLiteral("aff_apply_required")).toBool(true);
    a.agentLevel = o.value(QStringLiteral("agent_level")).toInt();
    const QJsonObject agent = o.value(QStringLiteral("agent")).toObject();
    a.agent.commissionBalance = agent.value(QStringLiteral("commission_balance")).toInteger();
    a.agent.todayInvites = agent.value(QStringLiteral("today_invites")).toInteger();
    a.agent.monthInvites = agent.value(QStringLiteral("month_invites")).toInteger();
    a.agent.totalInvites = agent.value(QStringLiteral("total_invites")).toInteger();
    a.agent.todayRecharge = agent.value(QStringLiteral("today_recharge")).toInteger();
    a.agent.monthRecharge = agent.value(QStringLiteral("month_recharge")).toInteger();
    a.agent.totalRecharge = agent.value(QStringLiteral("total_recharge")).toInteger();
    a.invitedBy = optionalInteger(o.value(QStringLiteral("invited_by")));
    a.deviceIds = stringList(o.value(QStringLiteral("device_ids")));
    a.createdAt = o.value(QStringLiteral("created_at")).toInteger();
    a.lastLoginAt = o.value(QStringLiteral("last_login_at")).toInteger();
    return a;
}

// Orders are identified by their trade number and have no numeric id, so loading needs no counter
// for them.
QJsonObject orderToJson(const Order &order)
{
    return {
        {QStringLiteral("trade_no"), order.tradeNo},
        {QStringLiteral("user_id"), order.userId},
        {QStringLiteral("plan_id"), order.planId},
        {QStringLiteral("period"), order.period},
        {QStringLiteral("total_amount"), order.totalAmount},
        {QStringLiteral("discount_amount"), order.discountAmount},
        {QStringLiteral("status"), order.status},
        {QStringLiteral("payment_id"), order.paymentId},
        {QStringLiteral("coupon_code"), order.couponCode},
        {QStringLiteral("created_at"), order.createdAt},
        {QStringLiteral("updated_at"), order.updatedAt},
    };
}

// Only the presence of trade_no has been checked before this point; other missing members turn
// into 0 or empty text.
Order orderFromJson(const QJsonObject &o)
{
    Order order;
    order.tradeNo = o.value(QStringLiteral("trade_no")).toString();
    order.userId = o.value(QStringLiteral("user_id")).toInteger();
    order.planId = o.value(QStringLiteral("plan_id")).toInteger();
    order.period = o.value(QStringLiteral("period")).toString();
    order.totalAmount = o.value(QStringLiteral("total_amount")).toInteger();
    order.discountAmount = o.value(QStringLiteral("discount_amount")).toInteger();
    order.status = o.value(QStringLiteral("status")).toInt();
    order.paymentId = o.value(QStringLiteral("payment_id")).toInteger();
    order.couponCode = o.value(QStringLiteral("coupon_code")).toString();
    order.createdAt = o.value(QStringLiteral("created_at")).toInteger();
    order.updatedAt = o.value(QStringLiteral("updated_at")).toInteger();
    return order;
}

QJsonObject ticketToJson(const Ticket &ticket)
{
    // Messages are stored inside their ticket in list order, so the order of the conversation
    // survives a reload.
    QJsonArray messages;
    for (const TicketMessage &m : ticket.messages) {
        messages.append(QJsonObject{{QStringLiteral("id"), m.id},
                                    {QStringLiteral("from_user"), m.fromUser},
                                    {QStringLiteral("message"), m.text},
                                    {QStringLiteral("created_at"), m.createdAt}});
    }
    return {
        {QStringLiteral("id"), ticket.id},
        {QStringLiteral("user_id"), ticket.userId},
        {QStringLiteral("subject"), ticket.subject},
        {QStringLiteral("level"), ticket.level},
        {QStringLiteral("status"), ticket.status},
        {QStringLiteral("created_at"), ticket.createdAt},
        {QStringLiteral("updated_at"), ticket.updatedAt},
        {QStringLiteral("messages"), messages},
    };
}

Ticket ticketFromJson(const QJsonObject &o)
{
    Ticket ticket;
    ticket.id = o.value(QStringLiteral("id")).toInteger();
    ticket.userId = o.value(QStringLiteral("user_id")).toInteger();
    ticket.subject = o.value(QStringLiteral("subject")).toString();
    ticket.level = o.value(QStringLiteral("level")).toInt();
    ticket.status = o.value(QStringLiteral("status")).toInt();
    ticket.createdAt = o.value(QStringLiteral("created_at")).toInteger();
    ticket.updatedAt = o.value(QStringLiteral("updated_at")).toInteger();
    // recordsOf() checks tickets but not the messages in them. A malformed message does not stop
    // the load; it becomes an entry with id 0 and empty text.
    for (const QJsonValue &item : o.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject m = item.toObject();
        // The values are matched to the fields of TicketMessage by position, so this order must
        // follow the declaration.
        ticket.messages.append({m.value(QStringLiteral("id")).toInteger(),
                                m.value(QStringLiteral("from_user")).toBool(),
                                m.value(QStringLiteral("message")).toString(),
                                m.value(QStringLiteral("created_at")).toInteger()});
    }
    return ticket;
}

QJsonObject inviteCodeToJson(const InviteCode &code)
{
    return {
        {QStringLiteral("id"), code.id},
        {QStringLiteral("user_id"), code.userId},
        {QStringLiteral("code"), code.code},
        {QStringLiteral("pv"), code.pageViews},
        {QStringLiteral("created_at"), code.createdAt},
    };
}

InviteCode inviteCodeFromJson(const QJsonObject &o)
{
    // Filled by position, as in addInviteCode(). Swapping two integer fields in InviteCode would
    // still compile but load the values into the wrong places.
    return {o.value(QStringLiteral("id")).toInteger(), o.value(QStringLiteral("user_id")).toInteger(),
            o.value(QStringLiteral("code")).toString(), o.value(QStringLiteral("pv")).toInteger(),
            o.value(QStringLiteral("created_at")).toInteger()};
}

// Every record of a list must be an object carrying the given key.
bool recordsOf(const QJsonObject &state, const QString &list, const QString &key,
               QList<QJsonObject> *records, QString *error)
{
    const QJsonValue value = state.value(list);
    // A missing list counts as an empty one, so a state file may leave out what it does not use.
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        *error = QStringLiteral("\"%1\" is not a list").arg(list);
        return false;
    }
    const QJsonArray array = value.toArray();
    // The index in the message counts from 0, so the first bad order is reported as: entry 0 of
    // "orders" has no "trade_no".
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject record = array.at(i).toObject();
        // Only the presence of the key is tested, so a null value passes. An entry that is not an
        // object gets the same message as one without the key.
        if (!array.at(i).isObject() || !record.contains(key)) {
            *error = QStringLiteral("entry %1 of \"%2\" has no \"%3\"").arg(i).arg(list, key);
            return false;
        }
        records->append(record);
    }
    return true;
}

} // namespace

PasswordHash PasswordHash::make(const QString &password)
{
    PasswordHash result;
    // A fresh salt for each call gives two accounts with the same password different hashes.
    result.salt = randomBytes(16);
    result.iterations = kPasswordIterations;
    result.hash = derive(password, result.salt, result.iterations);
    return result;
}

bool PasswordHash::matches(const QString &password) const
{
    // Refuses incomplete records before deriving, so an account loaded without a usable hash
    // cannot be signed in to.
    if (iterations <= 0 || salt.isEmpty() || hash.isEmpty())
        return false;
    // Uses the stored salt and count, not the current constant, since the hash can be repeated
    // only with the values that made it.
    const QByteArray candidate = derive(password, salt, iterations);
    // Compare every byte so that the time does not depend on the first mismatch.
    if (candidate.size() != hash.size())
        return false;
    // Collects differing bits over all bytes. Equal bytes give 0, while 0x5A against 0x5B gives 1,
    // and the OR keeps that 1 whatever follows.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < hash.size(); ++i)
        difference |= static_cast<unsigned char>(candidate[i] ^ hash[i]);
    return difference == 0;
}

AccountStore::AccountStore(QString stateFilePath)
    : m_stateFilePath(std::move(stateFilePath))
{
}

// Returns true for a memory-only store and for a file that does not exist yet, so false means that
// existing state could not be used. The error pointer must be valid, because it is written on
// failure.
bool AccountStore::load(QString *error)
{
    if (m_stateFilePath.isEmpty())
        return true;
    std::optional<QJsonObject> state;
    // There are three outcomes: false for a failed read, true with an empty optional when there is
    // no file, and true with the state.
    if (!StateFile::read(m_stateFilePath, &state, error))
        return false;
    if (!state)
        return true; // no file yet: the first commit creates it
    // On failure the file path is put in front of the reason that fromJson() left in error. Both
    // texts go to one arg() call, so a "%1" inside the path is not replaced.
    if (!fromJson(*state, error)) {
        *error = QStringLiteral("%1: %2").arg(m_stateFilePath, *error);
        return false;
    }
    return true;
}

// The add methods and issueToken() do not call this, so several changes can be saved together. If
// writing fails, the changes remain in memory and the next commit writes them again along with
// everything else.
bool AccountStore::commit()
{
    if (m_stateFilePath.isEmpty())
        return true;
    QString error;
    if (!StateFile::write(m_stateFilePath, toJson(), &error)) {
        qWarning("panel-sim: could not save the state file: %s", qPrintable(error));
        return false;
    }
    return true;
}

Account *AccountStore::accountByEmail(const QString &email)
{
    // Same normalization as in addAccount(), so capitals and outer spaces in what a user types
    // make no difference.
    const QString wanted = email.trimmed().toLower();
    for (Account &account : m_accounts) {
        if (account.email == wanted)
            return &account;
    }
    return nullptr;
}

// An unknown id gives null, and callers have to check for it, as registration does with the
// inviter.
Account *AccountStore::accountById(qint64 id)
{
    for (Account &account : m_accounts) {
        if (account.id == id)
            return &account;
    }
    return nullptr;
}

Account *AccountStore::accountByToken(const QString &token)
{
    // A request without a token ends here and is never compared with stored hashes.
    if (token.isEmpty())
        return nullptr;
    const QString hash = tokenHash(token);
    for (Account &account : m_accounts) {
        // An account may hold several tokens, one for each recent sign-in, and any of them finds
        // it.
        if (account.tokenHashes.contains(hash))
            return &account;
    }
    return nullptr;
}

// Does not check whether the e-mail is already in use. The caller has to look it up first, since
// accountByEmail() would find only the earlier account of two.
Account &AccountStore::addAccount(const QString &email, const QString &password)
{
    Account account;
    // The counter holds the highest id used, so an empty store starts at 1, and one loaded with
    // ids 1 and 4 continues at 5.
    account.id = ++m_lastAccountId;
    account.email = email.trimmed().toLower();
    account.password = PasswordHash::make(password);
    account.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Gives 32 hex digits. Unlike the sign-in tokens it is stored readable, because replies have
    // to show it again.
    account.subscribeToken = QString::fromLatin1(randomBytes(16).toHex());
    account.createdAt = QDateTime::currentSecsSinceEpoch();
    m_accounts.push_back(std::move(account));
    // Refers to the stored record, not to the local one that was moved away, so later changes by
    // the caller are kept.
    return m_accounts.back();
}

// The returned text is the only copy of the token; the account keeps just its hash. The caller
// must hand it on and then commit.
QString AccountStore::issueToken(Account &account)
{
    const QString token = QString::fromLatin1(randomBytes(32).toHex());
    account.tokenHashes.append(tokenHash(token));
    // Trimming from the front after appending drops the oldest hash and keeps the new one: with 10
    // stored, the 11th pushes out the first.
    while (account.tokenHashes.size() > kMaxTokensPerAccount)
        account.tokenHashes.removeFirst();
    return token;
}

Order *AccountStore::orderByTradeNo(const QString &tradeNo)
{
    for (Order &order : m_orders) {
        if (order.tradeNo == tradeNo)
            return &order;
    }
    return nullptr;
}

// Fills in a trade number only when none is given. A number chosen by the caller is not checked,
// and if it repeats one, orderByTradeNo() finds the earlier order.
Order &AccountStore::addOrder(Order order)
{
    if (order.tradeNo.isEmpty())
        order.tradeNo = freshTradeNo();
    m_orders.push_back(std::move(order));
    return m_orders.back();
}

QString AccountStore::freshTradeNo() const
{
    // Panel style: local time to the second, then random digits.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    // Goes round again only when the number is taken. The time stamp is fixed before the loop, so
    // just the random part changes.
    for (;;) {
        // The draw runs from 0 to 99999999 and is padded to 8 digits, so 4217 becomes "00004217".
        // With the 14-digit time stamp, every generated number has 22 digits.
        const QString candidate = stamp
            + QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100000000), 8, 10,
                                       QLatin1Char('0'));
        const bool taken = std::any_of(m_orders.begin(), m_orders.end(), [&](const Order &o) {
            return o.tradeNo == candidate;
        });
        if (!taken)
            return candidate;
    }
}

Ticket *AccountStore::ticketById(qint64 id)
{
    for (Ticket &ticket : m_tickets) {
        if (ticket.id == id)
            return &ticket;
    }
    return nullptr;
}

Ticket &AccountStore::addTicket(Ticket ticket)
{
    // Overwrites whatever id the caller set, so ids stay unique within the store.
    ticket.id = ++m_lastTicketId;
    m_tickets.push_back(std::move(ticket));
    return m_tickets.back();
}

InviteCode *AccountStore::inviteCodeByText(const QString &code)
{
    const QString wanted = code.trimmed();
    // An empty text never matches, not even a stored record whose code is empty.
    if (wanted.isEmpty())
        return nullptr;
    for (InviteCode &invite : m_inviteCodes) {
        // Case is ignored because codes are generated in capitals but may be typed in small
        // letters.
        if (invite.code.compare(wanted, Qt::CaseInsensitive) == 0)
            return &invite;
    }
    return nullptr;
}

InviteCode &AccountStore::addInviteCode(qint64 userId)
{
    // These 32 characters leave out I, O, 0 and 1, which are easily confused when a code is copied
    // by hand.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString code;
    // Repeats until the code is new. It is cleared on each pass, or a second try would append to
    // the first and give 16 characters. The lookup ignores case, so codes differing only in case
    // count as equal.
    do {
        code.clear();
        for (int i = 0; i < 8; ++i)
            code += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    } while (inviteCodeByText(code));
    // The values follow the field order of InviteCode; the 0 is the starting number of page views.
    m_inviteCodes.push_back(
        {++m_lastInviteCodeId, userId, code, 0, QDateTime::currentSecsSinceEpoch()});
    return m_inviteCodes.back();
}

// Of the id counters only the one for messages is written. Those for accounts, tickets and invite
// codes are worked out again from the records on loading.
QJsonObject AccountStore::toJson() const
{
    QJsonArray accounts, orders, tickets, codes;
    for (const Account &a : m_accounts)
        accounts.append(accountToJson(a));
    for (const Order &o : m_orders)
        orders.append(orderToJson(o));
    for (const Ticket &t : m_tickets)
        tickets.append(ticketToJson(t));
    for (const InviteCode &c : m_inviteCodes)
        codes.append(inviteCodeToJson(c));
    return {
        {QStringLiteral("version"), kStateVersion},
        {QStringLiteral("last_message_id"), m_lastMessageId},
        {QStringLiteral("accounts"), accounts},
        {QStringLiteral("orders"), orders},
        {QStringLiteral("tickets"), tickets},
        {QStringLiteral("invite_codes"), codes},
    };
}

// All lists are checked before anything is cleared, so a refused state leaves the store as it was.
bool AccountStore::fromJson(const QJsonObject &state, QString *error)
{
    // A missing version reads as 0 and is refused as well.
    if (state.value(QStringLiteral("version")).toInt() != kStateVersion) {
        *error = QStringLiteral("unsupported state version (expected %1)").arg(kStateVersion);
        return false;
    }
    QList<QJsonObject> accounts, orders, tickets, codes;
    // The first list that fails stops the chain, so error describes that list alone.
    if (!recordsOf(state, QStringLiteral("accounts"), QStringLiteral("email"), &accounts, error)
        || !recordsOf(state, QStringLiteral("orders"), QStringLiteral("trade_no"), &orders, error)
        || !recordsOf(state, QStringLiteral("tickets"), QStringLiteral("id"), &tickets, error)
        || !recordsOf(state, QStringLiteral("invite_codes"), QStringLiteral("code"), &codes, error)) {
        return false;
    }

    m_accounts.clear();
    m_orders.clear();
    m_tickets.clear();
    m_inviteCodes.clear();
    for (const QJsonObject &o : accounts) {
        m_accounts.push_back(accountFromJson(o));
        // Takes the highest id seen, so the records need not be in order and a new account cannot
        // receive an id that is in use.
        m_lastAccountId = std::max(m_lastAccountId, m_accounts.back().id);
    }
    for (const QJsonObject &o : orders)
        m_orders.push_back(orderFromJson(o));
    for (const QJsonObject &o : tickets) {
        m_tickets.push_back(ticketFromJson(o));
        m_lastTicketId = std::max(m_lastTicketId, m_tickets.back().id);
        // Message ids share one counter across all tickets, so each ticket's messages are searched
        // for the highest.
        for (const TicketMessage &m : m_tickets.back().messages)
            m_lastMessageId = std::max(m_lastMessageId, m.id);
    }
    for (const QJsonObject &o : codes) {
        m_inviteCodes.push_back(inviteCodeFromJson(o));
        m_lastInviteCodeId = std::max(m_lastInviteCodeId, m_inviteCodes.back().id);
    }
    // The larger of the stored counter and the highest id found wins: messages up to 7 with a
    // stored 9 give 9. If the key is missing it reads as 0 and the ids found decide.
    m_lastMessageId = std::max(m_lastMessageId,
                               state.value(QStringLiteral("last_message_id")).toInteger());
    return true;
}
