# Waking from sleep: logind over D-Bus on Linux, power broadcasts on Windows.
list(APPEND VEYRA_SOURCES platform/system_resume.h)
if(WIN32)
    list(APPEND VEYRA_SOURCES platform/win/system_resume_win.cpp)
else()
    list(APPEND VEYRA_SOURCES platform/posix/system_resume_posix.cpp)
    list(APPEND VEYRA_CORE_LIBS Qt6::DBus)
endif()
