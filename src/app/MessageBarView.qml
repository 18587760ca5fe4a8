import QtQuick
import QtQuick.Controls
import Veyra

// Floating bar at the bottom centre showing MessageBar's text and, when the
// message offers one, its action as a button at the right end. A long text
// (a core's last lines) scrolls within at most 40 % of the window's height.
Item {
    id: root

    anchors.fill: parent

    readonly property bool hasAction: MessageBar.actionText !== ""
    readonly property real maxTextHeight: Math.max(54, root.height * 0.4 - 28)

    Rectangle {
        id: bar
        objectName: "messageBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: MessageBar.shown ? 24 + MessageBar.bottomInset : -height
        width: Math.min(label.implicitWidth + 40 + actionRoom, root.width - 32, 560)
        height: Math.max(textView.height, root.hasAction ? action.height : 0) + 28
        radius: 14
        color: Theme.messageBarBackground
        opacity: MessageBar.shown ? 1 : 0
        visible: opacity > 0
        readonly property real actionRoom: root.hasAction ? action.width + 12 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Accessible.role: Accessible.AlertMessage
        Accessible.name: MessageBar.text

        MouseArea {
            anchors.fill: parent
            onClicked: MessageBar.hide()
        }
        Flickable {
            id: textView
            objectName: "messageBarText"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(label.implicitWidth, bar.width - 40 - bar.actionRoom)
            height: Math.min(label.implicitHeight, root.maxTextHeight)
            contentWidth: width
            contentHeight: label.implicitHeight
            interactive: contentHeight > height
            clip: interactive
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator { }

            Text {
                id: label
                textFormat: Text.PlainText
                width: textView.width
                text: MessageBar.text
                color: "white"
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            // A click on the text hides the bar too; a drag scrolls it.
            MouseArea {
                width: textView.width
                height: Math.min(label.implicitHeight, root.maxTextHeight)
                onClicked: MessageBar.hide()
            }
        }

        // The message's action: a white pill, reachable by keyboard while the
        // bar is shown. Fixed colours: the bar is dark in both variants, and
        // a light theme's primary (black) would vanish on it.
        Rectangle {
            id: action
            objectName: "messageBarAction"
            visible: root.hasAction
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: actionLabel.implicitWidth + 24
            height: Math.max(32, actionLabel.implicitHeight + 12)
            radius: height / 2
            color: actionArea.pressed ? "#D8D8DC" : actionArea.containsMouse ? "#EDEDF0" : "white"
            border.width: activeFocus ? 2 : 0
            border.color: "#64B5F6"
            activeFocusOnTab: visible && MessageBar.shown
            Accessible.role: Accessible.Button
            Accessible.name: MessageBar.actionText
            Accessible.onPressAction: MessageBar.triggerAction()
            Keys.onReturnPressed: MessageBar.triggerAction()
            Keys.onEnterPressed: MessageBar.triggerAction()
            Keys.onSpacePressed: MessageBar.triggerAction()

            Text {
                id: actionLabel
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: MessageBar.actionText
                color: "#1C1C1E"
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            MouseArea {
                id: actionArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: MessageBar.triggerAction()
            }
        }
    }
}
