import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Veyra

// The main window after sign-in: a sidebar with the seven destinations beside
// the selected screen; below 720 wide the compact shell instead. Pages pushed
// over the shell (orders, tickets, plan confirmation…) open in the content
// area's column beside the sidebar, and over the whole window when compact.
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
        // From the width itself: `layout` may not have followed a new width yet.
        active: shell.sized && DashboardLayout.shellLayout(shell.width) === DashboardLayout.CompactShell
        focus: active
        // Below 720 wide it is shown alone. Named by its file, so that a
        // wide window never even loads its types.
        source: "../home/MainShell.qml"
    }

    Loader {
        anchors.fill: parent
        active: shell.sized && DashboardLayout.shellLayout(shell.width) !== DashboardLayout.CompactShell
        focus: active
        sourceComponent: Item {
            Sidebar {
                id: sidebar
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                compact: shell.layout === DashboardLayout.CompactSidebar
                destinations: shell.destinations
                selectedIndex: shell.selectedIndex
                onSelected: index => {
                    shell.closePages()
                    shell.selectedIndex = index
                }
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
                    // Kept alive under a pushed page, so that back returns to it unchanged.
                    visible: pages.depth === 0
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

    readonly property real sidebarWidth: layout === DashboardLayout.FullSidebar ? 216 : 82
    readonly property real contentWidth: width - sidebarWidth - 1

    // Pages pushed while the shell is shown (Main routes them here). At desktop
    // width they sit in the same centred column of at most 880 as the
    // destinations; compact, they cover the window as a phone's pages do.
    readonly property int pageDepth: pages.depth
    function pushPage(component, properties, animated) {
        pages.push(component, properties, animated ? StackView.PushTransition : StackView.Immediate)
    }
    function replacePage(component, properties, animated) {
        pages.replace(pages.currentItem, component, properties,
                      animated ? StackView.ReplaceTransition : StackView.Immediate)
    }
    function popPage(animated) {
        if (pages.depth > 1)
            pages.pop(animated ? StackView.PopTransition : StackView.Immediate)
        else
            pages.clear(animated ? StackView.PopTransition : StackView.Immediate)
    }
    // A destination chosen in the sidebar closes the pushed pages (through the router, which keeps the names).
    function closePages() {
        while (pages.depth > 0 && Router.pop()) {}
    }

    Rectangle {
        // Behind a page while the sidebar stays: the content area's own fill.
        visible: pages.depth > 0 && shell.layout !== DashboardLayout.CompactShell
        x: shell.sidebarWidth + 1
        width: shell.contentWidth
        height: shell.height
        color: Theme.contentBackground
    }

    StackView {
        id: pages
        objectName: "shellPages"
        readonly property bool wide: shell.layout !== DashboardLayout.CompactShell
        x: wide ? shell.sidebarWidth + 1 + Math.max(0, (shell.contentWidth - width) / 2) : 0
        width: wide ? Math.min(880, shell.contentWidth) : shell.width
        height: shell.height
        visible: depth > 0
        clip: true
        focus: depth > 0

        pushEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { property: "x"; from: pages.width * 0.08; to: 0; duration: 300; easing.type: Easing.OutCubic }
        }
        pushExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.OutCubic }
        }
        replaceEnter: pushEnter
        replaceExit: pushExit
        popEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
        }
        popExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { property: "x"; from: 0; to: pages.width * 0.08; duration: 300; easing.type: Easing.OutCubic }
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
