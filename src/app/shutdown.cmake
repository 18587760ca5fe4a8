# The system's requests to end the application lead to the normal shutdown.
list(APPEND VEYRA_SOURCES app/shutdown_requests.h)
if(WIN32)
    list(APPEND VEYRA_SOURCES app/shutdown_requests_win.cpp)
else()
    list(APPEND VEYRA_SOURCES app/shutdown_requests_posix.cpp)
endif()
