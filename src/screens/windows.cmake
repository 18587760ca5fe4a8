list(APPEND VEYRA_SOURCES
    screens/windows/dashboard_rules.h screens/windows/dashboard_rules.cpp
)
