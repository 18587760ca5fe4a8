/*
 * Publishes one AppState through a static QPointer, which turns null by itself if the state is
 * destroyed, so no stale pointer is handed out.
 */
#include "app/app_scope.h"

#include <QQmlEngine>

QPointer<AppState> AppScope::s_state;

void AppScope::provide(AppState *state)
{
    s_state = state;
}

AppState *AppScope::read()
{
    Q_ASSERT_X(s_state, "AppScope::read", "no AppState was provided by the application root");
    return s_state;
}

AppScope *AppScope::create(QQmlEngine *qmlEngine, QJSEngine *)
{
    auto *scope = new AppScope;
    // The engine deletes the scope object; the state it points to is not owned by it.
    QQmlEngine::setObjectOwnership(scope, QQmlEngine::JavaScriptOwnership);
    Q_UNUSED(qmlEngine);
    return scope;
}
