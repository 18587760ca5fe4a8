/*
 * Builds the services from the bottom up, passes them to AppState as plain pointers, publishes the
 * state and the router, and then starts the loads that fill the state. Each step uses objects made
 * in earlier ones, so the order of the constructor is part of its contract. The destructor goes
 * the other way: it cuts off the sources of events first, then disposes the state, then withdraws
 * the published pointers. The objects themselves go afterwards, when the members are destroyed.
 */
#include "app/application_root.h"

#include "api/api_client.h"
#include "api/api_config.h"
#include "api/auth_repository.h"
#include "api/invite_repository.h"
#include "api/node_repository.h"
#include "api/order_repository.h"
#include "api/plan_repository.h"
#include "api/ticket_repository.h"
#include "api/token_store.h"
#include "api/user_repository.h"
#include "app/app_scope.h"
#include "app/network_ready.h"
#include "app/recovery_triggers.h"
#include "platform/autostart.h"
#include "platform/system_resume.h"
#include "platform/proxy_controller_factory.h"
#include "state/app_state.h"
#include "state/switch_preference.h"
#include "state/text_preference.h"
#include "storage/windows_file_key_value_store.h"
#include "theme/theme_preferences.h"
#include "util/detached.h"

#include <QGuiApplication>

ApplicationRoot::ApplicationRoot(QObject *parent)
    : QObject(parent)
    , m_router(nullptr)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ApplicationRoot::onApplicationStateChanged);

    // The token store comes first because the client is built on it, and the client comes next
    // because every repository is built on the client.
    m_tokenStore = std::make_unique<TokenStore>(std::shared_ptr<KeyValueStore>(defaultKeyValueStore()));
    m_apiClient = std::make_unique<ApiClient>(*m_tokenStore, resolveApiBaseUrls());
    m_authRepository = std::make_unique<AuthRepository>(*m_apiClient, *m_tokenStore);
    m_userRepository = std::make_unique<UserRepository>(*m_apiClient);
    m_nodeRepository = std::make_unique<NodeRepository>(*m_apiClient);
    m_planRepository = std::make_unique<PlanRepository>(*m_apiClient);
    m_orderRepository = std::make_unique<OrderRepository>(*m_apiClient);
    m_ticketRepository = std::make_unique<TicketRepository>(*m_apiClient);
    m_inviteRepository = std::make_unique<InviteRepository>(*m_apiClient);
    m_proxyController = createProxyController();
    // A store of its own over the same file: writes to the file are serialized per path.
    m_themeStore = defaultKeyValueStore();
    m_themePreferences = std::make_unique<ThemePreferences>(*m_themeStore);
    // The switches, the last node and the theme all share m_themeStore, each switch and the node
    // under its own key. A new preference needs a key that is not yet in use.
    m_autoReconnectPreference = std::make_unique<SwitchPreference>(*m_themeStore, QStringLiteral("auto_reconnect"), false);
    m_killSwitchPreference = std::make_unique<SwitchPreference>(*m_themeStore, QStringLiteral("kill_switch"), false);
    m_launchAtLoginPreference = std::make_unique<SwitchPreference>(*m_themeStore, QStringLiteral("launch_at_login"), false);
    m_autoConnectPreference = std::make_unique<SwitchPreference>(*m_themeStore, QStringLiteral("auto_connect"), false);
    m_lastNodePreference = std::make_unique<TextPreference>(*m_themeStore, QStringLiteral("last_node_id"));
    m_autostartEntry = createAutostartEntry();

    // The struct carries borrowed pointers from get(); ownership stays with the members of this
    // class. A service left unset here would not reach the state, even though it was created
    // above.
    AppServices services;
    services.authRepository = m_authRepository.get();
    services.userRepository = m_userRepository.get();
    services.nodeRepository = m_nodeRepository.get();
    services.planRepository = m_planRepository.get();
    services.orderRepository = m_orderRepository.get();
    services.ticketRepository = m_ticketRepository.get();
    services.inviteRepository = m_inviteRepository.get();
    services.proxyController = m_proxyController.get();
    services.themePreferences = m_themePreferences.get();
    services.autoReconnectPreference = m_autoReconnectPreference.get();
    services.killSwitchPreference = m_killSwitchPreference.get();
    services.launchAtLoginPreference = m_launchAtLoginPreference.get();
    services.autoConnectPreference = m_autoConnectPreference.get();
    services.lastNodePreference = m_lastNodePreference.get();
    services.autostartEntry = m_autostartEntry.get();
    services.tokenStore = m_tokenStore.get();
    m_state = std::make_unique<AppState>(services);
    // Published before the loads below start and before any view can ask: AppScope::read() asserts
    // that a state is present.
    AppScope::provide(m_state.get());
    Router::provide(&m_router);

    // Start-up loads: a failure leaves the defaults and is not shown.
    Detached::startIgnoringErrors(m_authRepository->loadPersistedToken());
    // These tasks are started one after another but not awaited, so the constructor can return
    // while they are still running. No load may count on an earlier one having finished.
    Detached::startIgnoringErrors(m_state->loadTheme());
    Detached::startIgnoringErrors(m_state->loadKillSwitch());
    Detached::startIgnoringErrors(m_state->loadAppConfig());
    Detached::startIgnoringErrors(m_state->loadAutoReconnect());
    // Also loads the startup settings; connects only when they say so.
    Detached::startIgnoringErrors(m_state->connectAtStart(&NetworkReady::wait));
    // A crash may have left the network held: said at start.
    Detached::startIgnoringErrors(m_state->checkLeftovers());

    // Created last because it takes a reference to the finished state.
    m_recoveryTriggers = std::make_unique<RecoveryTriggers>(*m_state, std::make_unique<SystemResumeWatcher>());
}

ApplicationRoot::~ApplicationRoot()
{
    // No application state change may reach the handler once the teardown has begun.
    disconnect(qGuiApp, nullptr, this, nullptr);
    // The triggers refer to the state, so they go before it is disposed and cannot call into it
    // afterwards.
    m_recoveryTriggers.reset();
    // The services are still alive here, since members are destroyed only after this body ends;
    // disposing can therefore still use them.
    m_state->dispose();
    AppScope::provide(nullptr);
    Router::provide(nullptr);
}

void ApplicationRoot::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only the change to active matters; becoming inactive, hidden or suspended does nothing here.
    if (state == Qt::ApplicationActive)
        Detached::start(m_state->handleAppResumed());
}
