# The physical path under the tunnel: the latency probe's sockets bypass it.
list(APPEND VEYRA_ENGINE_SOURCES platform/physical_route.h)
if(WIN32)
    list(APPEND VEYRA_ENGINE_SOURCES platform/win/physical_route_win.cpp)
else()
    list(APPEND VEYRA_ENGINE_SOURCES platform/posix/physical_route_posix.cpp)
endif()
