list(APPEND VEYRA_SOURCES
    state/traffic_meter.h state/traffic_meter.cpp
)
