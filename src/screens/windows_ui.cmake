# The desktop shell and its dashboard.
list(APPEND VEYRA_QML_FILES
    screens/windows/DesktopShell.qml
    screens/windows/Sidebar.qml
    screens/windows/SidebarItem.qml
    screens/windows/SidebarStatus.qml
    screens/windows/CompactStatus.qml
    screens/windows/WindowsDashboardScreen.qml
    screens/windows/DashboardHeader.qml
    screens/windows/MetricCard.qml
    screens/windows/DesktopPanel.qml
    screens/windows/ProxyControlPanel.qml
    screens/windows/NetworkHeldNotice.qml
    screens/windows/ModeChip.qml
    screens/windows/CommandButton.qml
    screens/windows/RuntimeLine.qml
    screens/windows/NodeSelectorPanel.qml
    screens/windows/DesktopNodeRow.qml
)
list(APPEND VEYRA_SOURCES
    state/node_list_model.h state/node_list_model.cpp
    screens/windows/visible_nodes_model.h screens/windows/visible_nodes_model.cpp
    screens/windows/shell_status_selectors.h
    screens/windows/dashboard_layout.h
    screens/windows/selected_node_selector.h screens/windows/selected_node_selector.cpp
)
list(APPEND VEYRA_QML_FILES screens/windows/DesktopIcons.qml)
list(APPEND VEYRA_QML_SINGLETONS screens/windows/DesktopIcons.qml)
