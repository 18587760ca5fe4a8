#pragma once

#include "app/router.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

// Opens a route on top of the current page and reports once that page is gone
// again, with the result its screen closed it with (an invalid QVariant after
// a plain back). The caller's page must stay beneath: if it goes too (the
// stack is cleared, say at logout), nothing is reported.
class PageLauncher : public QObject
{
    Q_OBJECT

public:
    explicit PageLauncher(QObject *parent = nullptr);

    // Defaults to the application's router.
    void setRouter(Router *router);
    Router *router() const { return m_router; }

    // Pushes `route`; `onClosed` runs once when that page leaves the stack.
    // Opening again forgets the previous page.
    bool open(const QString &route, const QVariantMap &properties, std::function<void(const QVariant &)> onClosed);

    // For the screen on top: closes its page with `result`.
    static bool closeTop(Router *router, const QVariant &result);

private:
    void handleStackChanged();

    QPointer<Router> m_router;
    QString m_route;
    QString m_openerRoute;
    int m_depth = 0; // stack size with the opened page on top; 0 when nothing is open
    std::function<void(const QVariant &)> m_onClosed;
};
