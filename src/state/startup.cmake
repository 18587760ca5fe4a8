list(APPEND VEYRA_SOURCES
    state/app_state_startup.cpp
    state/text_preference.h state/text_preference.cpp
)
