#include "screens/sub/invite_controller.h"

#include "api/invite_repository.h"
#include "app/app_scope.h"
#include "app/router.h"
#include "util/detached.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <stdexcept>

InviteController::InviteController(QObject *parent)
    : LoadableController(parent)
    , m_router(Router::current())
{
    if (AppState *state = AppScope::current())
        m_repository = state->services().inviteRepository;
}

QString InviteController::code() const
{
    return data() ? data()->code.value_or(QString()) : QString();
}

QString InviteController::codeText() const
{
    return hasCode() ? code() : QStringLiteral("尚未生成");
}

QString InviteController::commissionCountText() const
{
    return QString::number(data() ? data()->commissionCount : 0);
}

QString InviteController::commissionBalanceText() const
{
    return u'¥' + (data() ? data()->commissionBalanceYuan() : QStringLiteral("0.00"));
}

bool InviteController::canGenerate() const
{
    return data() && data()->canGenerateCode();
}

QString InviteController::applyHint() const
{
    return data() && data()->affStatus == 1 ? QStringLiteral("推广申请审核中，通过后即可生成专属邀请码与链接")
                                             : QStringLiteral("开通推广资格后即可生成专属邀请码与链接");
}

QString InviteController::applyLabel() const
{
    return data() && data()->affStatus == 1 ? QStringLiteral("查看申请进度") : QStringLiteral("去成为代理");
}

void InviteController::startLoad()
{
    Detached::start(loadTask());
}

QCoro::Task<> InviteController::loadTask()
{
    QPointer<InviteController> self(this);
    setInvite(AsyncState<InviteData>::loading());
    try {
        if (!m_repository)
            throw std::runtime_error("no invite repository");
        InviteData invite = co_await m_repository->fetchInvite();
        if (!self)
            co_return;
        setInvite(AsyncState<InviteData>::withData(std::move(invite)));
    } catch (...) {
        if (!self)
            co_return;
        setInvite(AsyncState<InviteData>::withError(std::current_exception()));
    }
}

void InviteController::setInvite(AsyncState<InviteData> invite)
{
    m_invite = std::move(invite);
    publish(m_invite);
}

void InviteController::generate()
{
    Detached::start(generateTask());
}

QCoro::Task<> InviteController::generateTask()
{
    // The button exists only in this case; a stray call asks the panel nothing.
    if (m_generating || !m_repository || hasCode() || !canGenerate())
        co_return;
    QPointer<InviteController> self(this);
    setGenerating(true);
    try {
        co_await m_repository->generateCode();
        if (!self)
            co_return;
        co_await loadTask();
    } catch (...) {
        if (self)
            Q_EMIT message(failureText(std::current_exception(), QStringLiteral("生成失败，请稍后再试")));
    }
    if (self)
        setGenerating(false);
}

void InviteController::copyCode()
{
    if (!hasCode())
        return;
    QGuiApplication::clipboard()->setText(code());
    Q_EMIT message(QStringLiteral("已复制邀请码"));
}

void InviteController::shareLink()
{
    const QString link = data() ? data()->defaultInviteUrl.value_or(QString()) : QString();
    if (link.isEmpty()) {
        Q_EMIT message(QStringLiteral("暂无可分享链接"));
        return;
    }
    QGuiApplication::clipboard()->setText(link);
    Q_EMIT message(QStringLiteral("已复制邀请链接"));
}

void InviteController::openAgent()
{
    if (m_router)
        m_router->push(QStringLiteral("/profile/agent"));
}

void InviteController::setGenerating(bool generating)
{
    if (m_generating == generating)
        return;
    m_generating = generating;
    Q_EMIT generatingChanged();
}
