# The core configuration builder (proxy engine) and the latency probe.
list(APPEND VEYRA_ENGINE_SOURCES
    services/core_config_builder.h
    services/core_config_builder.cpp
    services/core_outbound_fields.h
    services/core_outbound_fields.cpp
    services/helper_protocol.h
    services/helper_protocol.cpp
)
list(APPEND VEYRA_SOURCES
    services/latency_probe.h
    services/latency_probe.cpp
    services/latency_probe_run.h
    services/latency_probe_run.cpp
)
