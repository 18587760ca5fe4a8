# The right to create the core's TUN device: recognising its refusal, the hint.
list(APPEND VEYRA_ENGINE_SOURCES platform/tun_privilege.h)
if(WIN32)
    list(APPEND VEYRA_ENGINE_SOURCES platform/win/tun_privilege_win.cpp)
else()
    list(APPEND VEYRA_ENGINE_SOURCES platform/posix/tun_privilege_posix.cpp)
endif()
