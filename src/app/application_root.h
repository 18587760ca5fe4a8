/*
 * Declares the owner of the application's long-lived objects. The order of the members carries
 * meaning: they are destroyed from the last to the first, so whatever uses another object must be
 * declared below it.
 */
#pragma once

#include "app/router.h"
#include "state/app_services.h"

#include <QObject>
#include <memory>

class ApiClient;
class AppState;
class KeyValueStore;
class RecoveryTriggers;
class SwitchPreference;
class TextPreference;
class AutostartEntry;

// The composition root: creates every long-lived service once, hands them to
// the one AppState, publishes it to the views, forwards lifecycle events and
// disposes the state when the window goes away.
class ApplicationRoot : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationRoot(QObject *parent = nullptr);
    // Defined in the source file, where the forward-declared types are complete; a unique_ptr
    // cannot delete an incomplete type.
    ~ApplicationRoot() override;

    // The reference is valid only as long as this root lives.
    AppState &state() const { return *m_state; }
    Router &router() { return m_router; }

private:
    void onApplicationStateChanged(Qt::ApplicationState state);

    // Declared first, so it is destroyed after all the services and the state.
    Router m_router;
    std::unique_ptr<TokenStore> m_tokenStore;
    std::unique_ptr<ApiClient> m_apiClient;
    std::unique_ptr<AuthRepository> m_authRepository;
    std::unique_ptr<UserRepository> m_userRepository;
    std::unique_ptr<NodeRepository> m_nodeRepository;
    std::unique_ptr<PlanRepository> m_planRepository;
    std::unique_ptr<OrderRepository> m_orderRepository;
    std::unique_ptr<TicketRepository> m_ticketRepository;
    std::unique_ptr<InviteRepository> m_inviteRepository;
    std::unique_ptr<ProxyController> m_proxyController;
    std::unique_ptr<KeyValueStore> m_themeStore;
    std::unique_ptr<ThemePreferences> m_themePreferences;
    std::unique_ptr<SwitchPreference> m_autoReconnectPreference;
    std::unique_ptr<SwitchPreference> m_killSwitchPreference;
    std::unique_ptr<SwitchPreference> m_launchAtLoginPreference;
    std::unique_ptr<SwitchPreference> m_autoConnectPreference;
    std::unique_ptr<TextPreference> m_lastNodePreference;
    std::unique_ptr<AutostartEntry> m_autostartEntry;
    // Holds plain pointers to the services above, so it must stay below them. The triggers refer
    // to the state and so come after it.
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<RecoveryTriggers> m_recoveryTriggers;
};
