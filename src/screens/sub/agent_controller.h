#pragma once

#include "app/router.h"
#include "models/agent_stats.h"
#include "screens/sub/loadable_controller.h"
#include "state/async_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class InviteRepository;
class TicketRepository;

// The agent centre: the agent statistics, the application (filed as a support
// ticket) for users who are not agents yet, and the way back to inviting.
class AgentController : public LoadableController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isAgent READ isAgent NOTIFY loadStateChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY loadStateChanged)
    Q_PROPERTY(QVariantList statBoxes READ statBoxes NOTIFY loadStateChanged)
    Q_PROPERTY(QString commissionText READ commissionText NOTIFY loadStateChanged)
    Q_PROPERTY(QString rulesText READ rulesText CONSTANT)
    Q_PROPERTY(bool applying READ applying NOTIFY applyingChanged)

public:
    static inline const QString kApplySubject = QStringLiteral("申请成为代理");
    static inline const QString kApplyMessage = QStringLiteral("我申请成为代理（普通/高级），请审核后在后台为我授权代理等级。");

    explicit AgentController(QObject *parent = nullptr);

    // For tests: the repositories and router (defaults: the application's).
    void setRepositories(InviteRepository *invites, TicketRepository *tickets);
    void setRouter(Router *router) { m_router = router; }

    const AsyncState<AgentStats> &state() const { return m_stats; }
    bool isAgent() const { return m_stats.data() && m_stats.data()->agentLevel >= 1; }
    // "推广赚取佣金，邀请会员注册订阅" or "当前等级：" with the level.
    QString headerText() const;
    // Six boxes in rows of two: {label, value}.
    QVariantList statBoxes() const;
    // "¥" and the agent commission balance in yuan.
    QString commissionText() const;
    static QString rulesText();
    bool applying() const { return m_applying; }

    // "" below 1, "普通代理 · 40%" at 1, "高级代理 · 50%" from 2.
    static QString levelText(qint64 level);

    QCoro::Task<> loadTask();
    Q_INVOKABLE void apply();
    QCoro::Task<> applyTask();
    // Replaces this screen by the invite screen.
    Q_INVOKABLE void openInvite();

Q_SIGNALS:
    void applyingChanged();

protected:
    void startLoad() override;

private:
    void setStats(AsyncState<AgentStats> stats);
    void setApplying(bool applying);

    InviteRepository *m_invites = nullptr;
    TicketRepository *m_tickets = nullptr;
    QPointer<Router> m_router;
    AsyncState<AgentStats> m_stats = AsyncState<AgentStats>::loading();
    bool m_applying = false;
};
