import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Veyra

// The phone-like layout below 720 wide: four pages, created once and kept
// alive while hidden, switched by the bottom navigation.
FocusScope {
    id: shell

    objectName: "compactShell"

    property int currentIndex: 0

    // Another index than the shown one switches; the shown one does nothing.
    function switchTo(index) {
        if (index !== currentIndex)
            currentIndex = index
    }

    AppBackground {
        anchors.fill: parent
    }

    StackLayout {
        id: pages
        objectName: "compactPages"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: navBar.top }
        currentIndex: shell.currentIndex

        HomeScreen {
            objectName: "homeScreen"
            focus: shell.currentIndex === 0
            onOpenNodes: shell.switchTo(1)
        }
        NodesScreen {
            focus: shell.currentIndex === 1
        }
        SubscriptionScreen {
            focus: shell.currentIndex === 2
        }
        ProfileScreen {
            focus: shell.currentIndex === 3
        }
    }

    BottomNavBar {
        id: navBar
        objectName: "bottomNav"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        currentIndex: shell.currentIndex
        onSelected: index => shell.switchTo(index)
    }

    // Messages float above the navigation while this shell is shown.
    Component.onCompleted: MessageBar.bottomInset = navBar.height
    Component.onDestruction: MessageBar.bottomInset = 0

    // The first loads wait for the first drawn frame, so the shell appears at once.
    property bool initialLoadsStarted: false
    Connections {
        target: shell.initialLoadsStarted ? null : shell.Window.window
        function onFrameSwapped() {
            shell.initialLoadsStarted = true
            if (shell.visible) {
                AppScope.state.refreshProfile()
                AppScope.state.refreshNodes()
                AppScope.state.refreshPlans()
            }
        }
    }
}
