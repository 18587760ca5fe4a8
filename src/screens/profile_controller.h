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
    Q_PROPERTY(bool loggingOut READ loggingOut NOTIFY loggingOutChanged)

public:
    using Opener = std::function<bool(const QUrl &)>;

    explicit ProfileController(QObject *parent = nullptr);

    // For tests: the state, the router and the browser (defaults: the application's).
    void setState(AppState *state) { m_state = state; }
    void setRouter(Router *router) { m_router = router; }
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    bool loggingOut() const { return m_loggingOut; }

    Q_INVOKABLE void copyUuid(const QString &uuid);
    // Opens the link in the browser; when that fails, or the link gives no
    // web address, copies it as configured and says so.
    Q_INVOKABLE void openAd(const QString &link);
    // Signs out (stopping the proxy) and leaves only "/login" on the route stack.
    Q_INVOKABLE void logout();
    QCoro::Task<> logoutTask();

    // The link trimmed, with "https://" in front unless it starts with
    // http:// or https://; none when empty or without a host.
    static std::optional<QUrl> _resolveAdUri(const QString &link);

Q_SIGNALS:
    void message(const QString &text);
    void loggingOutChanged();

private:
    QPointer<AppState> m_state;
    QPointer<Router> m_router;
    Opener m_opener;
    bool m_loggingOut = false;
};
