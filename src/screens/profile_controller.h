#pragma once

#include "app/router.h"
#include "state/app_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The profile screen's actions: copying the user id, opening the
// advertisement link (or copying it when it cannot be opened) and signing out.
class ProfileController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using Opener = std::function<bool(const QUrl &)>;

    explicit ProfileController(QObject *parent = nullptr);

    // For tests: the state, the router and the browser (defaults: the application's).
    void setState(AppState *state) { m_state = state; }
    void setRouter(Router *router) { m_router = router; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    Q_INVOKABLE void copyUuid(const QString &uuid);
    // Opens the link in the browser; when that fails, or the link gives no
    // web address, copies it as configured and says so.
    Q_INVOKABLE void openAd(const QString &link);
    // Signs out (stopping the proxy) and leaves only "/login" on the route
    // stack. The sign-out runs to its end even when the screen goes meanwhile
    // (the user may switch pages while the core stops); its failures go to the
    // window's message bar, which outlives the screen.
    Q_INVOKABLE void logout();
    QCoro::Task<> logoutTask() { return _signOut(m_state, m_router); }

    // The link trimmed, with "https://" in front unless it starts with
    // http:// or https://; none when empty or without a host.
    static std::optional<QUrl> _resolveAdUri(const QString &link);

Q_SIGNALS:
    void message(const QString &text);

private:
    QPointer<AppState> m_state;
    QPointer<Router> m_router;
    Opener m_opener;

    static QCoro::Task<> _signOut(QPointer<AppState> state, QPointer<Router> router);
};
