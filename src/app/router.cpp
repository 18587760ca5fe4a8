/*
 * Maps route names to page files and keeps the stack of names; a handler of navigationRequested
 * changes the actual pages. push(), replace() and pushAndClear() share navigate(), which looks the
 * route up before it touches the stack. pop() works separately, because its animation depends on
 * the page that leaves. provide() installs the one instance that current() gives to C++ and
 * create() to QML.
 */
#include "app/router.h"

#include "platform/motion_preferences.h"

#include <QPointer>
#include <QQmlEngine>
#include <array>

namespace {

// Plain C strings let the route table be a compile-time constant; they become QStrings only on
// use.
struct Route
{
    const char *name;
    const char *file; // relative to the module's resource folder
};

constexpr std::array<Route, 10> kRoutes = {{
    {"/", "screens/SplashScreen.qml"},
    {"/login", "screens/LoginScreen.qml"},
    {"/main", "screens/windows/DesktopShell.qml"},
    {"/profile/ticket", "screens/sub/TicketScreen.qml"},
    {"/profile/ticket/create", "screens/sub/TicketCreateScreen.qml"},
    {"/profile/ticket/detail", "screens/sub/TicketDetailScreen.qml"},
    {"/profile/orders", "screens/sub/OrderScreen.qml"},
    {"/profile/invite", "screens/sub/InviteScreen.qml"},
    {"/profile/agent", "screens/sub/AgentScreen.qml"},
    {"/plan-confirm", "screens/sub/PlanConfirmScreen.qml"},
}};

// Does not own the router. It turns null when the router is destroyed, so current() then returns
// nullptr instead of a dangling pointer.
QPointer<Router> s_instance;

} // namespace

Router::Router(QObject *parent)
    : QObject(parent)
{
}

QStringList Router::routeNames()
{
    QStringList names;
    for (const Route &route : kRoutes)
        names << QString::fromLatin1(route.name);
    return names;
}

QUrl Router::pageUrl(const QString &route)
{
    // Names must match exactly, including case: "/main/" finds nothing although "/main" exists.
    for (const Route &entry : kRoutes) {
        if (route == QLatin1String(entry.name))
            return QUrl(QStringLiteral("qrc:/qt/qml/Veyra/") + QString::fromLatin1(entry.file));
    }
    return {};
}

bool Router::animates(const QString &route, bool reduceMotion)
{
    return route != QLatin1String("/") && !reduceMotion;
}

bool Router::push(const QString &route, const QVariantMap &properties)
{
    return navigate(Push, route, properties);
}

bool Router::replace(const QString &route, const QVariantMap &properties)
{
    return navigate(Replace, route, properties);
}

bool Router::pushAndClear(const QString &route, const QVariantMap &properties)
{
    return navigate(PushAndClear, route, properties);
}

bool Router::pop()
{
    // The bottom route stays, so there is a page left to show; an empty stack ends here too.
    if (m_stack.size() <= 1)
        return false;
    const QString leaving = m_stack.takeLast();
    // takeLast() has already run: from "/main", "/profile/orders" the signal names "/main" as the
    // target, while the animation is judged by "/profile/orders".
    Q_EMIT navigationRequested(Pop, currentRoute(), pageUrl(currentRoute()), {},
                               animates(leaving, MotionPreferences::reduceMotion()));
    Q_EMIT stackChanged();
    return true;
}

bool Router::navigate(Operation operation, const QString &route, const QVariantMap &properties)
{
    const QUrl page = pageUrl(route);
    // An unknown route returns before the stack changes and before any signal, so the current page
    // stays.
    if (page.isEmpty()) {
        qWarning().noquote() << "VeyraVPN: unknown route" << route;
        return false;
    }
    switch (operation) {
    case Push:
        m_stack.append(route);
        break;
    case Replace:
        // On an empty stack a replace acts like a push.
        if (!m_stack.isEmpty())
            m_stack.removeLast();
        m_stack.append(route);
        break;
    case PushAndClear:
        m_stack = {route};
        break;
    // pop() handles this operation itself; the case completes the switch over the enum.
    case Pop:
        return false;
    }
    // The stack is updated before either signal, so a handler that reads currentRoute() gets the
    // new route.
    Q_EMIT navigationRequested(operation, route, page, properties, animates(route, MotionPreferences::reduceMotion()));
    Q_EMIT stackChanged();
    return true;
}

void Router::provide(Router *router)
{
    s_instance = router;
}

Router *Router::current()
{
    return s_instance;
}

Router *Router::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT_X(s_instance, "Router::create", "the application root installs the router");
    // Without this the engine would treat the singleton as its own and delete a router that
    // belongs to C++.
    QQmlEngine::setObjectOwnership(s_instance, QQmlEngine::CppOwnership);
    return s_instance;
}
