import QtQuick
import QtQuick.Window
import Veyra

// The main window after sign-in: a sidebar with the seven destinations beside
// the selected screen; below 720 wide the compact shell instead.
Rectangle {
    id: shell

    objectName: "desktopShell"

    property int selectedIndex: 0
    readonly property int layout: DashboardLayout.shellLayout(width)
    // Neither shell is built before the shell has its width: at width 0 the
    // compact shell (its map included) would be built only to be replaced.
    readonly property bool sized: width > 0

    // Fixed for the shell's life.
    readonly property var destinations: [
        { label: "仪表盘", icon: DesktopIcons.home, selectedIcon: DesktopIcons.homeFilled },
        { label: "节点", icon: DesktopIcons.dns, selectedIcon: DesktopIcons.storage,
          source: "../NodesScreen.qml" },
        { label: "订阅", icon: DesktopIcons.receipt, selectedIcon: DesktopIcons.receiptLong,
          source: "../SubscriptionScreen.qml" },
        { label: "工单", icon: DesktopIcons.chatBubbleOutline, selectedIcon: DesktopIcons.chatBubble,
          source: "../sub/TicketScreen.qml", embedded: true },
        { label: "订单", icon: DesktopIcons.payment, selectedIcon: DesktopIcons.payments,
          source: "../sub/OrderScreen.qml", embedded: true },
        { label: "邀请", icon: DesktopIcons.personAdd, selectedIcon: DesktopIcons.groupAdd,
          source: "../sub/InviteScreen.qml", embedded: true },
        { label: "我的", icon: DesktopIcons.personOutline, selectedIcon: DesktopIcons.person,
          source: "../ProfileScreen.qml" }
    ]

    color: Theme.windowBackground

    Loader {
        anchors.fill: parent
        active: shell.sized && shell.layout === DashboardLayout.CompactShell
        focus: active
        // Below 720 wide it is shown alone. Named by its file, so that a
        // wide window never even loads its types.
        source: "../home/MainShell.qml"
    }

    Loader {
        anchors.fill: parent
        active: shell.sized && shell.layout !== DashboardLayout.CompactShell
        focus: active
        sourceComponent: Item {
            Sidebar {
                id: sidebar
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                compact: shell.layout === DashboardLayout.CompactSidebar
                destinations: shell.destinations
                selectedIndex: shell.selectedIndex
                onSelected: index => shell.selectedIndex = index
            }

            Rectangle {
                id: contentArea
                anchors { left: sidebar.right; right: parent.right; top: parent.top; bottom: parent.bottom }
                color: Theme.contentBackground
                clip: true

                Rectangle {
                    anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                    width: 1
                    color: Theme.border
                }

                // A fresh screen for every selection: leaving one discards its local state.
                Loader {
                    id: content
                    objectName: "desktopContent"
                    x: shell.selectedIndex === 0 ? 1 : Math.max(1, (contentArea.width - width) / 2)
                    width: shell.selectedIndex === 0 ? contentArea.width - 1 : Math.min(880, contentArea.width - 1)
                    height: contentArea.height
                    focus: true

                    function show(index) {
                        const destination = shell.destinations[index]
                        if (index === 0)
                            setSource("WindowsDashboardScreen.qml")
                        else if (destination.placeholder)
                            setSource("../../components/PlaceholderPage.qml", { title: destination.label })
                        else
                            setSource(destination.source, destination.embedded ? { embedded: true } : {})
                    }
                    Component.onCompleted: show(shell.selectedIndex)
                    Connections {
                        target: shell
                        function onSelectedIndexChanged() { content.show(shell.selectedIndex) }
                    }
                }
            }
        }
    }

    // The first loads wait for the first drawn frame, so the window appears at once.
    property bool initialLoadsStarted: false
    Connections {
        target: shell.initialLoadsStarted ? null : shell.Window.window
        function onFrameSwapped() {
            shell.initialLoadsStarted = true
            // The compact shell starts the same loads itself.
            if (shell.visible && shell.layout !== DashboardLayout.CompactShell) {
                AppScope.state.refreshProfile()
                AppScope.state.refreshNodes()
                AppScope.state.refreshPlans()
            }
        }
    }
}
