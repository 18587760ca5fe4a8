list(APPEND VEYRA_QML_FILES
    screens/RepairNetworkCard.qml
    screens/LeftoverHeldNotice.qml
)
list(APPEND VEYRA_QML_FILES
    screens/StartupSettingsCard.qml
    screens/windows/AutoConnectNote.qml
)
