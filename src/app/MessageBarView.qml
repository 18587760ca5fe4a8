import QtQuick
import Veyra

// Floating bar at the bottom centre showing MessageBar's text.
Item {
    id: root

    anchors.fill: parent

    Rectangle {
        id: bar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: MessageBar.shown ? 24 + MessageBar.bottomInset : -height
        width: Math.min(label.implicitWidth + 40, root.width - 32, 560)
        height: label.implicitHeight + 28
        radius: 14
        color: Theme.messageBarBackground
        opacity: MessageBar.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Accessible.role: Accessible.AlertMessage
        Accessible.name: MessageBar.text

        Text {
            id: label
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 72, 520)
            text: MessageBar.text
            color: "white"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        MouseArea {
            anchors.fill: parent
            onClicked: MessageBar.hide()
        }
    }
}
