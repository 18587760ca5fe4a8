/*
 * Answers the invite requests from the accounts and codes held in AccountStore. fetch lists an
 * account's codes with its commission figures and builds a registration link, generate adds a code
 * and saves the store, and agentStats reports the agent figures. fetch needs the base URL to have
 * been set, since the link is built from it.
 */
#include "invite_desk.h"

#include "account_store.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kMaxCodesPerAccount = 5;

QJsonObject codeJson(const InviteCode &code)
{
    // A code's status is fixed at 0 and it has no change time of its own, so updated_at repeats
    // the creation time.
    return {{QStringLiteral("id"), code.id},
            {QStringLiteral("user_id"), code.userId},
            {QStringLiteral("code"), code.code},
            {QStringLiteral("pv"), code.pageViews},
            {QStringLiteral("status"), 0},
            {QStringLiteral("created_at"), code.createdAt},
            {QStringLiteral("updated_at"), code.createdAt}};
}

} // namespace

InviteDesk::InviteDesk(AccountStore &store)
    : m_store(store)
{
}

bool InviteDesk::canGenerate(const Account &account)
{
    // One of three conditions is enough: no application is required, the application has status 2,
    // or the account is an agent of level 1 or higher.
    return !account.affApplyRequired || account.affStatus == 2 || account.agentLevel > 0;
}

ApiReply InviteDesk::fetch(Account &account) const
{
    QJsonArray codes;
    QString firstCode;
    for (const InviteCode &code : m_store.inviteCodes()) {
        if (code.userId != account.id)
            continue;
        // The first own code in store order becomes the default link; later codes do not change
        // it.
        if (firstCode.isEmpty())
            firstCode = code.code;
        codes.append(codeJson(code));
    }
    const QJsonValue inviteUrl = firstCode.isEmpty()
        ? QJsonValue(QJsonValue::Null)
        : QJsonValue(m_baseUrl + QStringLiteral("/#/register?code=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(firstCode)));
    // The rate shown here must match kCommissionPercent in the order desk, which calculates what
    // inviters are credited.
    const QJsonObject stat{
        {QStringLiteral("commission_count"), account.commissionCount},
        {QStringLiteral("commission_balance"), account.commissionBalance},
        {QStringLiteral("commission_rate"), 10},
        {QStringLiteral("default_invite_url"), inviteUrl},
        {QStringLiteral("aff_status"), account.affStatus},
        {QStringLiteral("aff_apply_required"), account.affApplyRequired},
        {QStringLiteral("agent_level"), account.agentLevel},
    };
    return ApiReply::data(QJsonObject{{QStringLiteral("codes"), codes},
                                      {QStringLiteral("stat"), stat}});
}

ApiReply InviteDesk::generate(Account &account)
{
    if (!canGenerate(account))
        return ApiReply::error(400, QStringLiteral("请先申请加入推广计划，审核通过后即可生成邀请码"));
    const auto owned = std::count_if(m_store.inviteCodes().cbegin(), m_store.inviteCodes().cend(),
                                     [&](const InviteCode &c) { return c.userId == account.id; });
    // The limit counts the codes the account holds now, so the fifth is still granted and the
    // sixth refused.
    if (owned >= kMaxCodesPerAccount)
        return ApiReply::error(400, QStringLiteral("邀请码数量已达上限"));
    const QJsonObject code = codeJson(m_store.addInviteCode(account.id));
    m_store.commit();
    return ApiReply::data(code);
}

ApiReply InviteDesk::agentStats(Account &account) const
{
    const AgentFigures &figures = account.agent;
    return ApiReply::data(QJsonObject{
        {QStringLiteral("agent_level"), account.agentLevel},
        {QStringLiteral("agent_commission_balance"), figures.commissionBalance},
        {QStringLiteral("today_invites"), figures.todayInvites},
        {QStringLiteral("month_invites"), figures.monthInvites},
        {QStringLiteral("total_invites"), figures.totalInvites},
        {QStringLiteral("today_recharge"), figures.todayRecharge},
        {QStringLiteral("month_recharge"), figures.monthRecharge},
        {QStringLiteral("total_recharge"), figures.totalRecharge},
    });
}
