# The compact shell and its home screen.
list(APPEND VEYRA_QML_FILES
    screens/home/MainShell.qml
    screens/home/HomeScreen.qml
    screens/home/HomeHeader.qml
    screens/home/NodeSelectCard.qml
    screens/home/ConnectControls.qml
    screens/home/ConnectingButton.qml
    screens/home/ProxyRuntimeCard.qml
    screens/home/RuntimeMetric.qml
    screens/home/ProxyModePill.qml
    screens/home/ProxyModeSheet.qml
    screens/home/BottomNavBar.qml
)
list(APPEND VEYRA_SOURCES
    screens/home/home_selectors.h screens/home/home_selectors.cpp
    screens/home/connect_controls.h screens/home/connect_controls.cpp
    screens/home/home_refresh.h screens/home/home_refresh.cpp
)
list(APPEND VEYRA_QML_FILES screens/home/HomeIcons.qml)
list(APPEND VEYRA_QML_SINGLETONS screens/home/HomeIcons.qml)
