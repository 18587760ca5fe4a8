# Living on a desktop: the renderer that fits the machine, one instance per
# user, the tray icon, the remembered window geometry, answers on the command
# line, how the heap treats large blocks and when it is given back.
list(APPEND VEYRA_SOURCES
    app/command_line.h app/command_line.cpp
    app/desktop_session.h app/desktop_session.cpp
    app/memory_tuning.h app/memory_tuning.cpp
    app/heap_release.h app/heap_release.cpp
    app/renderer_choice.h app/renderer_choice.cpp
    app/single_instance.h app/single_instance.cpp
    platform/local_peer.h
    app/tray_icon.h app/tray_icon.cpp
    app/window_geometry.h app/window_geometry.cpp
    app/window_settings.h app/window_settings.cpp
)
if(WIN32)
    list(APPEND VEYRA_SOURCES platform/win/local_peer_win.cpp)
else()
    list(APPEND VEYRA_SOURCES platform/posix/local_peer_posix.cpp)
endif()
