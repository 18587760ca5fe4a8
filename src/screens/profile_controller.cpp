/*
 * Carries out profile actions: copying an ID, opening an advert link and signing out. Links are
 * first resolved to a full web address and given to an opener, with the clipboard as the fallback.
 * Signing out works from guarded pointers passed in, and ends at the login route or with a text in
 * the message bar.
 */
#include "screens/profile_controller.h"

#include "app/app_scope.h"
#include "app/message_bar.h"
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
    // A link that does not resolve, an empty opener and an opener that returns false all lead to
    // the copy below.
    if (const auto url = _resolveAdUri(link); url && m_opener && m_opener(*url))
        return;
    QGuiApplication::clipboard()->setText(link);
    Q_EMIT message(QStringLiteral("已复制广告链接，请在浏览器打开"));
}

void ProfileController::logout()
{
    Detached::start(logoutTask());
}

QCoro::Task<> ProfileController::_signOut(QPointer<AppState> state, QPointer<Router> router)
{
    // Holds no pointer to the controller: it is usually gone before the core has stopped.
    if (!state || state->loggingOut())
        co_return;
    MessageBar *bar = MessageBar::instance();
    bool signedOut = false;
    try {
        signedOut = co_await state->logout();
    } catch (...) {
        bar->show(QStringLiteral("退出登录失败，请稍后再试"));
        co_return;
    }
    // The state can have been destroyed during the wait.
    if (!state)
        co_return;
    // Read before the branch because both outcomes use it: as the reason when sign-out was
    // refused, or as a note after it succeeded.
    const QString stopError = state->proxyErrorText();
    if (!signedOut) {
        bar->show(QStringLiteral("代理仍在运行，未退出登录：") + stopError);
        co_return;
    }
    // Nothing beneath the login screen: back cannot return into the account.
    if (router)
        router->pushAndClear(QStringLiteral("/login"));
    if (!stopError.isEmpty())
        bar->show(stopError); // the core did stop, but not as asked
}
