# The proxy controller contract and the core process controller (proxy engine).
list(APPEND VEYRA_ENGINE_SOURCES
    services/proxy_controller.h services/proxy_controller.cpp
    services/core_diagnostics.h services/core_diagnostics.cpp
    services/core_output_tail.h services/core_output_tail.cpp
    services/core_metrics.h services/core_metrics.cpp
    services/release_manifest.h services/release_manifest.cpp
    services/windows_core_proxy_controller.h services/windows_core_proxy_controller.cpp
)
