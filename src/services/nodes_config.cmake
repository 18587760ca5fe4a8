# The core configuration builder and the latency probe.
list(APPEND VEYRA_SOURCES
    services/core_config_builder.h
    services/core_config_builder.cpp
    services/latency_probe.h
    services/latency_probe.cpp
    services/latency_probe_run.h
    services/latency_probe_run.cpp
)
