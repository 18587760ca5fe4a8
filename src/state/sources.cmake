list(APPEND VEYRA_SOURCES
    state/async_state.h
    state/app_state.h state/app_state.cpp
    state/app_state_nodes.cpp
    state/app_state_proxy.cpp
    state/app_state_recovery.cpp
    state/reconnect_policy.h state/reconnect_policy.cpp
    state/switch_preference.h state/switch_preference.cpp
    state/app_state_selector.h state/app_state_selector.cpp
    state/app_services.h
    state/version_rules.h state/version_rules.cpp
    state/app_state_kill_switch.cpp
)
