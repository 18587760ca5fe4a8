import QtQuick
import QtQuick.Controls
import Veyra

ApplicationWindow {
    id: window

    title: "VeyraVPN"
    width: 1180
    height: 760
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    color: "#F4F4F5"
    LayoutMirroring.enabled: false

    // The standard controls (combo boxes, tool buttons, check boxes, tooltips)
    // follow the theme in the dark variant; the light one keeps the Basic style's colours.
    palette {
        window: Theme.dark ? Theme.card : "#FFFFFF"
        windowText: Theme.dark ? Theme.bodyText : "#26282A"
        base: Theme.dark ? Theme.card : "#FFFFFF"
        alternateBase: Theme.dark ? Theme.mutedSurface : "#F6F6F6"
        text: Theme.dark ? Theme.headlineText : "#353637"
        button: Theme.dark ? Theme.mutedSurface : "#E0E0E0"
        buttonText: Theme.dark ? Theme.headlineText : "#26282A"
        highlight: Theme.dark ? Theme.primary : "#0066FF"
        highlightedText: Theme.dark ? Theme.onPrimary : "#090909"
        placeholderText: Theme.dark ? Theme.hintText : "#88353637"
        toolTipBase: Theme.dark ? Theme.messageBarBackground : "#FFFFFF"
        toolTipText: Theme.dark ? Theme.headlineText : "#000000"
        light: Theme.dark ? Theme.mutedSurface : "#F6F6F6"
        midlight: Theme.dark ? Theme.mutedSurface : "#E4E4E4"
        mid: Theme.dark ? Theme.border : "#BDBDBD"
        dark: Theme.dark ? Theme.bodyText : "#353637"
    }

    StackView {
        id: stack

        anchors.fill: parent
        focus: true

        // The splash ("/") never moves, neither when it is shown nor when it is covered or replaced.
        property bool coveringSplash: false

        // Incoming page: fade in and slide from 8 % of the width; covered page: shift left by 3 %.
        pushEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { property: "x"; from: stack.width * 0.08; to: 0; duration: 300; easing.type: Easing.OutCubic }
        }
        pushExit: Transition {
            NumberAnimation { property: "x"; from: 0; to: stack.coveringSplash ? 0 : -stack.width * 0.03; duration: 300; easing.type: Easing.OutCubic }
        }
        replaceEnter: pushEnter
        replaceExit: pushExit
        popEnter: Transition {
            NumberAnimation { property: "x"; from: -stack.width * 0.03; to: 0; duration: 300; easing.type: Easing.OutCubic }
        }
        popExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { property: "x"; from: 0; to: stack.width * 0.08; duration: 300; easing.type: Easing.OutCubic }
        }
    }

    Component {
        id: routePage
        RoutePage {}
    }

    Connections {
        target: Router

        function onNavigationRequested(operation, route, page, properties, animated) {
            const how = animated ? StackView.PushTransition : StackView.Immediate
            const item = { route: route, source: page, pageProperties: properties }
            // Pages pushed over the signed-in shell open inside it (beside the sidebar when wide).
            const host = stack.currentItem && stack.currentItem.route === "/main" ? stack.currentItem.screenItem : null
            const hosted = host && host.pushPage !== undefined && route !== "/main" && route !== "/" && route !== "/login"
            stack.coveringSplash = stack.currentItem !== null && stack.currentItem.route === "/"
            switch (operation) {
            case Router.Push:
                if (hosted)
                    host.pushPage(routePage, item, animated)
                else
                    stack.push(routePage, item, how)
                break
            case Router.Replace:
                if (hosted && host.pageDepth > 0)
                    host.replacePage(routePage, item, animated)
                else
                    stack.replace(stack.currentItem, routePage, item, animated ? StackView.ReplaceTransition : StackView.Immediate)
                break
            case Router.PushAndClear:
                stack.clear(StackView.Immediate)
                stack.push(routePage, item, how)
                break
            case Router.Pop:
                if (host && host.pageDepth > 0)
                    host.popPage(animated)
                else
                    stack.pop(animated ? StackView.PopTransition : StackView.Immediate)
                break
            }
        }
    }

    // The update notice sits above every route while the panel reports a newer client.
    Loader {
        anchors.fill: parent
        active: AppScope.state.updateNoticeVisible
        sourceComponent: UpdateNotice {
            objectName: "updateNotice"
            version: AppScope.state.latestVersion
            downloadUrl: AppScope.state.downloadUrl
            onClose: AppScope.state.dismissUpdateNotice()
        }
    }

    MessageBarView {}

    Component.onCompleted: Router.pushAndClear("/")
}
