#include "app/application_root.h"

#include "app/app_scope.h"
#include "state/app_state.h"

#include <QGuiApplication>

ApplicationRoot::ApplicationRoot(QObject *parent)
    : QObject(parent)
{
    m_state = std::make_unique<AppState>(m_services);
    AppScope::provide(m_state.get());
    Router::provide(&m_router);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ApplicationRoot::onApplicationStateChanged);
}

ApplicationRoot::~ApplicationRoot()
{
    disconnect(qGuiApp, nullptr, this, nullptr);
    m_state->dispose();
    AppScope::provide(nullptr);
    Router::provide(nullptr);
}

void ApplicationRoot::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    // Returning to the foreground re-reads the login and the proxy status;
    // wired up together with the proxy engine.
}
