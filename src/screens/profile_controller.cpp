#include "screens/profile_controller.h"

#include "app/app_scope.h"
#include "app/router.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/external_links.h"

#include <QClipboard>
#include <QGuiApplication>

ProfileController::ProfileController(QObject *parent)
    : QObject(parent)
    , m_state(AppScope::current())
    , m_router(Router::current())
    , m_opener([](const QUrl &url) { return ExternalLinks::openWebUrl(url.toString(QUrl::FullyEncoded)); })
{
}

void ProfileController::copyUuid(const QString &uuid)
{
    QGuiApplication::clipboard()->setText(uuid);
    Q_EMIT message(QStringLiteral("已复制 ID"));
}

std::optional<QUrl> ProfileController::_resolveAdUri(const QString &link)
{
    QString text = link.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString lower = text.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void ProfileController::openAd(const QString &link)
{
    if (link.isEmpty())
        return; // the banner does not react without a link
    if (const auto url = _resolveAdUri(link); url && m_opener && m_opener(*url))
        return;
    QGuiApplication::clipboard()->setText(link);
    Q_EMIT message(QStringLiteral("已复制广告链接，请在浏览器打开"));
}

void ProfileController::logout()
{
    Detached::start(logoutTask());
}

QCoro::Task<> ProfileController::logoutTask()
{
    if (m_loggingOut || !m_state)
        co_return;
    QPointer<ProfileController> self(this);
    m_loggingOut = true;
    Q_EMIT loggingOutChanged();
    try {
        co_await m_state->logout();
    } catch (...) {
        if (self) {
            m_loggingOut = false;
            Q_EMIT loggingOutChanged();
            Q_EMIT message(QStringLiteral("退出登录失败，请稍后再试"));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_loggingOut = false;
    Q_EMIT loggingOutChanged();
    // Nothing beneath the login screen: back cannot return into the account.
    if (m_router)
        m_router->pushAndClear(QStringLiteral("/login"));
}
