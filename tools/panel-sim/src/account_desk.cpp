/*
 * Answers sign-in, registration and account queries with JSON replies built from an account store
 * and a catalogue. login() and registerAccount() parse the request body, return early on bad
 * input, and end in signedIn(), which issues the token and saves the store. The remaining account
 * queries receive an account that is already resolved and change nothing. appConfig() needs no
 * account, but it uses the base URL, so that has to be set beforehand.
 */
#include "account_desk.h"

#include "account_store.h"
#include "catalogue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// counts as two. The refusal text in registerAccount() spells out the 8 and has to change with
// this value.
constexpr int kMinPasswordLength = 8;
constexpr int kMaxDeviceIds = 20;

bool looksLikeEmail(const QString &email)
{
    // Wants text, one at sign, and a dot with text on both sides after it, with no white space
    // anywhere. "a@b" fails for want of a dot. The static object is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(email).hasMatch();
}

QJsonValue optionalJson(const std::optional<qint64> &value)
{
    // An absent value becomes an explicit null, so the key stays in the reply.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

AccountDesk::AccountDesk(AccountStore &store, const Catalogue &catalogue)
    : m_store(store)
    , m_catalogue(catalogue)
{
}

ApiReply AccountDesk::login(const ApiRequest &request)
{
    const auto body = request.jsonBody();
    if (!body)
        return ApiReply::error(400, QStringLiteral("请求参数格式错误"));
    // The e-mail is trimmed but the password is not, as spaces may belong to a password.
    const QString email = textMember(body->value(QStringLiteral("email"))).trimmed();
    const QString password = textMember(body->value(QStringLiteral("password")));
    // When both are empty the reply names "email", the first field to fill in.
    if (email.isEmpty() || password.isEmpty())
        return ApiReply::invalid(QLatin1String(email.isEmpty() ? "email" : "password"), QStringLiteral("请输入邮箱和密码"));

    Account *account = m_store.accountByEmail(email);
    // One message for both cases, so that the answer does not reveal which e-mails exist.
    if (!account || !account->password.matches(password))
        return ApiReply::error(400, QStringLiteral("邮箱或密码错误"));
    return signedIn(*account);
}

ApiReply AccountDesk::registerAccount(const ApiRequest &request)
{
    const auto body = request.jsonBody();
    if (!body)
        return ApiReply::error(400, QStringLiteral("请求参数格式错误"));
    const QString email = textMember(body->value(QStringLiteral("email"))).trimmed();
    const QString password = textMember(body->value(QStringLiteral("password")));
    const QString inviteCode = textMember(body->value(QStringLiteral("invite_code"))).trimmed();
    const QString deviceId = textMember(body->value(QStringLiteral("device_id"))).trimmed();

    if (!looksLikeEmail(email))
        return ApiReply::invalid(QStringLiteral("email"), QStringLiteral("邮箱格式不正确"));
    if (password.size() < kMinPasswordLength)
        return ApiReply::invalid(QStringLiteral("password"), QStringLiteral("密码长度至少为 8 位"));
    if (m_store.accountByEmail(email))
        return ApiReply::error(400, QStringLiteral("该邮箱已被注册"));
    // The code is looked up before the account is added, so an unknown code leaves the store
    // unchanged. An empty code is allowed and simply means no inviter.
    InviteCode *invite = nullptr;
    if (!inviteCode.isEmpty()) {
        invite = m_store.inviteCodeByText(inviteCode);
        if (!invite)
            return ApiReply::error(400, QStringLiteral("邀请码无效"));
    }

    Account &account = m_store.addAccount(email, password);
    if (!deviceId.isEmpty())
        account.deviceIds.append(deviceId);
    if (invite) {
        // The inviter's id is recorded even if that account cannot be found; only the counters
        // below depend on finding it.
        account.invitedBy = invite->userId;
        // A registration counts as a view of the code.
        ++invite->pageViews;
        if (Account *inviter = m_store.accountById(invite->userId)) {
            ++inviter->agent.todayInvites;
            ++inviter->agent.monthInvites;
            ++inviter->agent.totalInvites;
        }
    }
    return signedIn(account);
}

// Shared last step of login and registration. The single commit at its end also saves what
// registerAccount() changed before the call: the new account, its device id and the invite
// counters.
ApiReply AccountDesk::signedIn(Account &account)
{
    // Must come before the commit, or the token's hash would be missing from the saved state and
    // the token would be unknown after a restart.
    const QString token = m_store.issueToken(account);
    account.lastLoginAt = QDateTime::currentSecsSinceEpoch();
    // New ids are appended, so the oldest sit at the front: with 21 ids, one is dropped.
    while (account.deviceIds.size() > kMaxDeviceIds)
        account.deviceIds.removeFirst();
    m_store.commit();
    // Two different secrets go out: "token" is the account's lasting subscription token, while
    // "auth_data" is the sign-in token just issued.
    return ApiReply::data(QJsonObject{
        {QStringLiteral("token"), account.subscribeToken},
        {QStringLiteral("is_admin"), 0},
        {QStringLiteral("auth_data"), token},
        {QStringLiteral("email"), account.email},
    });
}

// The account is not read, because having one to pass already answers the question. Here is_admin
// is a boolean, whereas signedIn() sends the number 0.
ApiReply AccountDesk::checkLogin(Account &) const
{
    return ApiReply::data(QJsonObject{{QStringLiteral("is_login"), true},
                                      {QStringLiteral("is_admin"), false}});
}

ApiReply AccountDesk::subscription(Account &account) const
{
    // Stays null without a plan id, and also when the catalogue does not know the id. In the
    // second case the reply still carries plan_id.
    QJsonValue plan = QJsonValue::Null;
    if (account.planId) {
        if (const PlanOffer *offer = m_catalogue.plan(*account.planId))
            plan = m_catalogue.planJson(*offer);
    }
    // The limits are fixed nulls, and reset_day is a fixed 12 for an account with a plan and null
    // otherwise.
    return ApiReply::data(QJsonObject{
        {QStringLiteral("plan_id"), optionalJson(account.planId)},
        {QStringLiteral("token"), account.subscribeToken},
        {QStringLiteral("expired_at"), optionalJson(account.expiredAt)},
        {QStringLiteral("u"), account.uploaded},
        {QStringLiteral("d"), account.downloaded},
        {QStringLiteral("transfer_enable"), account.transferEnable},
        {QStringLiteral("email"), account.email},
        {QStringLiteral("uuid"), account.uuid},
        {QStringLiteral("device_limit"), QJsonValue::Null},
        {QStringLiteral("speed_limit"), QJsonValue::Null},
        {QStringLiteral("plan"), plan},
        {QStringLiteral("reset_day"), account.planId ? QJsonValue(12) : QJsonValue(QJsonValue::Null)},
    });
}

ApiReply AccountDesk::info(Account &account) const
{
    // The ban, reminder, discount and commission rate entries are constants, not account data.
    return ApiReply::data(QJsonObject{
        {QStringLiteral("email"), account.email},
        {QStringLiteral("transfer_enable"), account.transferEnable},
        {QStringLiteral("device_limit"), QJsonValue::Null},
        {QStringLiteral("last_login_at"), account.lastLoginAt},
        {QStringLiteral("created_at"), account.createdAt},
        {QStringLiteral("banned"), 0},
        {QStringLiteral("remind_expire"), 1},
        {QStringLiteral("remind_traffic"), 1},
        {QStringLiteral("expired_at"), optionalJson(account.expiredAt)},
        {QStringLiteral("balance"), account.balance},
        {QStringLiteral("commission_balance"), account.commissionBalance},
        {QStringLiteral("plan_id"), optionalJson(account.planId)},
        {QStringLiteral("discount"), QJsonValue::Null},
        {QStringLiteral("commission_rate"), QJsonValue::Null},
        {QStringLiteral("telegram_id"), QJsonValue::Null},
        {QStringLiteral("uuid"), account.uuid},
    });
}

ApiReply AccountDesk::appConfig() const
{
    return ApiReply::data(m_catalogue.appConfig(m_baseUrl));
}
