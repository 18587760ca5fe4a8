list(APPEND VEYRA_QML_FILES
    screens/sub/SubScaffold.qml
    screens/SplashScreen.qml
    screens/sub/OrderScreen.qml
    screens/LoginScreen.qml
    screens/sub/TicketCreateScreen.qml
    screens/sub/TicketScreen.qml
    screens/sub/AgentScreen.qml
    screens/sub/PlanConfirmScreen.qml
    screens/sub/InviteScreen.qml
)
