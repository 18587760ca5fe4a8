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

# Linux clients run the core through the system helper (veyravpn-helper): a
# release client always, a development client when VEYRA_HELPER_SOCKET names one
# (else it runs the stand-in as the user).
if(NOT WIN32)
    list(APPEND VEYRA_SOURCES platform/posix/helper_proxy_controller.h platform/posix/helper_proxy_controller.cpp)
endif()
