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
            stack.coveringSplash = stack.currentItem !== null && stack.currentItem.route === "/"
            switch (operation) {
            case Router.Push:
                stack.push(routePage, item, how)
                break
            case Router.Replace:
                stack.replace(stack.currentItem, routePage, item, animated ? StackView.ReplaceTransition : StackView.Immediate)
                break
            case Router.PushAndClear:
                stack.clear(StackView.Immediate)
                stack.push(routePage, item, how)
                break
            case Router.Pop:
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
            version: AppScope.state.latestVersion
            downloadUrl: AppScope.state.downloadUrl
            onClose: AppScope.state.dismissUpdateNotice()
        }
    }

    MessageBarView {}

    Component.onCompleted: Router.pushAndClear("/")
}
