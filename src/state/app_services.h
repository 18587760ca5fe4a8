#pragma once

class AuthRepository;
class UserRepository;
class NodeRepository;
class PlanRepository;
class TicketRepository;
class InviteRepository;
class OrderRepository;
class ProxyController;
class SwitchPreference;
class ThemePreferences;
class TokenStore;

// The long-lived services the composition root hands to AppState, by name.
// AppState does not own them; the root keeps them alive for the window's life.
struct AppServices
{
    AuthRepository *authRepository = nullptr;
    InviteRepository *inviteRepository = nullptr;
    NodeRepository *nodeRepository = nullptr;
    OrderRepository *orderRepository = nullptr;
    PlanRepository *planRepository = nullptr;
    ProxyController *proxyController = nullptr;
    ThemePreferences *themePreferences = nullptr;
    // "自动重连": off unless the user turned it on.
    SwitchPreference *autoReconnectPreference = nullptr;
    // "断线保护": off unless the user turned it on.
    SwitchPreference *killSwitchPreference = nullptr;
    TicketRepository *ticketRepository = nullptr;
    UserRepository *userRepository = nullptr;
    // The login screen pre-fills its form from the stored credentials.
    TokenStore *tokenStore = nullptr;
};
