list(APPEND VEYRA_SOURCES
    state/app_state_repair.cpp
    state/network_repair_text.h state/network_repair_text.cpp
)
