# Profile, tickets, invite and agent: controllers and views. The placeholders'
# file names (TicketScreen.qml, ...) are listed in sources.cmake already.
list(APPEND VEYRA_SOURCES
    screens/profile_controller.h screens/profile_controller.cpp
    screens/profile_selectors.h screens/profile_selectors.cpp
    screens/sub/page_launcher.h screens/sub/page_launcher.cpp
    screens/sub/record_list_model.h screens/sub/record_list_model.cpp
    screens/sub/loadable_controller.h screens/sub/loadable_controller.cpp
    screens/sub/ticket_status.h screens/sub/ticket_status.cpp
    screens/sub/ticket_list_controller.h screens/sub/ticket_list_controller.cpp
    screens/sub/ticket_create_controller.h screens/sub/ticket_create_controller.cpp
    screens/sub/ticket_detail_controller.h screens/sub/ticket_detail_controller.cpp
    screens/sub/invite_controller.h screens/sub/invite_controller.cpp
    screens/sub/agent_controller.h screens/sub/agent_controller.cpp
)
list(APPEND VEYRA_QML_FILES
    screens/ProfileScreen.qml
    screens/AccountIcons.qml
    screens/ProfileAdBanner.qml
    screens/ProfileAccountBody.qml
    screens/ProfileAvatar.qml
    screens/ThemeChip.qml
    screens/AutoReconnectSwitch.qml
    screens/KillSwitchCard.qml
    screens/sub/TicketDetailScreen.qml
    screens/sub/TicketRow.qml
    screens/sub/MessageBubble.qml
    screens/sub/BorderlessTextArea.qml
    screens/sub/GradientHeader.qml
    screens/sub/StatBox.qml
)
list(APPEND VEYRA_QML_SINGLETONS screens/AccountIcons.qml)
