#include "screens/sub/agent_controller.h"

#include "api/invite_repository.h"
#include "api/ticket_repository.h"
#include "app/app_scope.h"
#include "app/router.h"
#include "util/detached.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

AgentController::AgentController(QObject *parent)
    : LoadableController(parent)
    , m_router(Router::current())
{
    if (AppState *state = AppScope::current())
        setRepositories(state->services().inviteRepository, state->services().ticketRepository);
}

void AgentController::setRepositories(InviteRepository *invites, TicketRepository *tickets)
{
    m_invites = invites;
    m_tickets = tickets;
}

QString AgentController::levelText(qint64 level)
{
    if (level < 1)
        return {};
    return level == 1 ? QStringLiteral("普通代理 · 40%") : QStringLiteral("高级代理 · 50%");
}

QString AgentController::headerText() const
{
    if (!isAgent())
        return QStringLiteral("推广赚取佣金，邀请会员注册订阅");
    return QStringLiteral("当前等级：") + levelText(m_stats.data()->agentLevel);
}

QVariantList AgentController::statBoxes() const
{
    const AgentStats stats = m_stats.data() ? *m_stats.data() : AgentStats();
    const auto people = [](qint64 count) { return QString::number(count) + QStringLiteral(" 人"); };
    const auto money = [](qint64 cents) { return u'¥' + AgentStats::yuan(cents); };
    const auto box = [](const QString &label, const QString &value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    return {
        box(QStringLiteral("今日邀请"), people(stats.todayInvites)),
        box(QStringLiteral("今日充值"), money(stats.todayRecharge)),
        box(QStringLiteral("本月人数"), people(stats.monthInvites)),
        box(QStringLiteral("本月充值"), money(stats.monthRecharge)),
        box(QStringLiteral("累计人数"), people(stats.totalInvites)),
        box(QStringLiteral("累计充值"), money(stats.totalRecharge)),
    };
}

QString AgentController::commissionText() const
{
    return u'¥' + (m_stats.data() ? m_stats.data()->agentCommissionYuan() : QStringLiteral("0.00"));
}

QString AgentController::rulesText()
{
    static const QStringList lines = {
        QStringLiteral("代理分成等级"),
        QString(),
        QStringLiteral("普通代理：享受永久充值分成比例 40%。"),
        QStringLiteral("高级代理：连续三个月以上会员、单月总充值金额 3 万人民币以上，享受分成比例 50%。"),
        QString(),
        QStringLiteral("补充说明"),
        QStringLiteral("· 分成比例指你推广的会员每次成功充值后，平台按对应比例将佣金返还到你的代理账户。"),
        QStringLiteral("· 普通代理为默认等级，通过审核后即可长期享受 40% 分成。"),
        QStringLiteral("· 满足高级代理条件（连续三个月以上、且单月名下会员总充值满 3 万元）后升级为 50%，按月核算，未达标则回落至 40%。"),
        QStringLiteral("· 代理佣金独立结算，可在「邀请好友」生成专属邀请链接。"),
    };
    return lines.join(u'\n');
}

void AgentController::startLoad()
{
    Detached::start(loadTask());
}

QCoro::Task<> AgentController::loadTask()
{
    QPointer<AgentController> self(this);
    setStats(AsyncState<AgentStats>::loading());
    try {
        if (!m_invites)
            throw std::runtime_error("no invite repository");
        AgentStats stats = co_await m_invites->fetchAgentStats();
        if (!self)
            co_return;
        setStats(AsyncState<AgentStats>::withData(stats));
    } catch (...) {
        if (!self)
            co_return;
        setStats(AsyncState<AgentStats>::withError(std::current_exception()));
    }
}

void AgentController::setStats(AsyncState<AgentStats> stats)
{
    m_stats = std::move(stats);
    publish(m_stats);
}

void AgentController::apply()
{
    Detached::start(applyTask());
}

QCoro::Task<> AgentController::applyTask()
{
    if (m_applying)
        co_return;
    QPointer<AgentController> self(this);
    setApplying(true);
    try {
        if (!m_tickets)
            throw std::runtime_error("no ticket repository");
        co_await m_tickets->createTicket(kApplySubject, kApplyMessage);
        // The level changes only when the operator grants it: nothing to reload.
        if (self)
            Q_EMIT message(QStringLiteral("申请已通过工单提交，请等待管理员审核授权"));
    } catch (...) {
        if (self)
            Q_EMIT message(failureText(std::current_exception(), QStringLiteral("提交失败，请稍后再试")));
    }
    if (self)
        setApplying(false);
}

void AgentController::openInvite()
{
    if (m_router)
        m_router->replace(QStringLiteral("/profile/invite"));
}

void AgentController::setApplying(bool applying)
{
    if (m_applying == applying)
        return;
    m_applying = applying;
    Q_EMIT applyingChanged();
}
