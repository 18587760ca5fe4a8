# Process plumbing of the proxy core controller: the runner, the core process
# services per platform, the Windows tools' command text and the factory.
list(APPEND VEYRA_ENGINE_SOURCES
    platform/core_process.h
    platform/process_runner.h platform/process_runner.cpp
    platform/windows_command_text.h platform/windows_command_text.cpp
)
list(APPEND VEYRA_SOURCES
    platform/proxy_controller_factory.h platform/proxy_controller_factory.cpp
)
if(WIN32)
    list(APPEND VEYRA_ENGINE_SOURCES platform/win/core_process_win.cpp)
else()
    list(APPEND VEYRA_ENGINE_SOURCES platform/posix/core_process_posix.cpp)
endif()

# Release builds on Linux run the core through the system helper
# (veyravpn-helper); development builds run the stand-in as the user, or ask a
# helper at VEYRA_HELPER_SOCKET when that is set.
if(NOT WIN32)
    if(VEYRA_DEV_OVERRIDES)
        set(_veyra_system_helper 0)
    else()
        set(_veyra_system_helper 1)
    endif()
    list(APPEND VEYRA_SOURCES platform/posix/helper_proxy_controller.h platform/posix/helper_proxy_controller.cpp)
    set_source_files_properties(platform/proxy_controller_factory.cpp PROPERTIES
        COMPILE_DEFINITIONS "VEYRA_SYSTEM_HELPER=${_veyra_system_helper};VEYRA_DEV_HELPER_SOCKET=${VEYRA_DEV_OVERRIDES_VALUE}")
endif()
