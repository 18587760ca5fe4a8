list(APPEND VEYRA_SOURCES
    state/app_state_account.cpp
)
