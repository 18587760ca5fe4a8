list(APPEND VEYRA_SOURCES
    platform/motion_preferences.h
)
if(WIN32)
    list(APPEND VEYRA_SOURCES platform/win/motion_preferences_win.cpp)
else()
    list(APPEND VEYRA_SOURCES platform/posix/motion_preferences_posix.cpp)
endif()

