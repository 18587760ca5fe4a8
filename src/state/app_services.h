#pragma once

class AuthRepository;
class AutostartEntry;
class TextPreference;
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
    // "开机自启": off unless the user turned it on; the entry it writes.
    SwitchPreference *launchAtLoginPreference = nullptr;
    AutostartEntry *autostartEntry = nullptr;
    // "启动时自动连接": off unless the user turned it on; the node it connects to.
    SwitchPreference *autoConnectPreference = nullptr;
    TextPreference *lastNodePreference = nullptr;
    TicketRepository *ticketRepository = nullptr;
    UserRepository *userRepository = nullptr;
    // The login screen pre-fills its form from the stored credentials.
    TokenStore *tokenStore = nullptr;
};
