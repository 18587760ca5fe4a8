list(APPEND VEYRA_SOURCES
    platform/motion_preferences.h
)
if(WIN32)
    list(APPEND VEYRA_SOURCES platform/win/motion_preferences_win.cpp)
else()
    list(APPEND VEYRA_SOURCES platform/posix/motion_preferences_posix.cpp)
endif()

# Each group of platform code lists its files in its own fragment.
file(GLOB _platform_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cmake)
list(REMOVE_ITEM _platform_fragments ${CMAKE_CURRENT_LIST_FILE})
foreach(fragment IN LISTS _platform_fragments)
    include(${fragment})
endforeach()
