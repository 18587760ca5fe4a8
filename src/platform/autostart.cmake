# Starting with the desktop session: XDG autostart on Linux, the Run key on Windows.
list(APPEND VEYRA_SOURCES platform/autostart.h)
if(WIN32)
    list(APPEND VEYRA_SOURCES platform/win/autostart_win.cpp)
    list(APPEND VEYRA_CORE_LIBS advapi32)
else()
    list(APPEND VEYRA_SOURCES platform/posix/autostart_posix.cpp)
endif()
