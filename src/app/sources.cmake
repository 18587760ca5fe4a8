list(APPEND VEYRA_SOURCES
    app/app_scope.h app/app_scope.cpp
    app/engine_setup.h app/engine_setup.cpp
    app/local_only_network.h app/local_only_network.cpp
    app/application_root.h app/application_root.cpp
    app/error_reporting.h app/error_reporting.cpp
    app/fonts.h app/fonts.cpp
    app/message_bar.h app/message_bar.cpp
    app/proxy_failure_message.h app/proxy_failure_message.cpp
    app/recovery_triggers.h app/recovery_triggers.cpp
    app/router.h app/router.cpp
)
list(APPEND VEYRA_QML_FILES
    app/Main.qml
    app/MessageBarView.qml
    app/RoutePage.qml
    app/StartupErrorView.qml
    app/StartupErrorWindow.qml
)
