import QtQuick
import Veyra

// Stands in for the start button while a start runs; it takes no presses.
Item {
    id: button

    implicitHeight: label.implicitHeight + 32
    Accessible.role: Accessible.Button
    Accessible.name: "连接中…"
    Accessible.description: "正在启动代理"

    SoftShadow {
        target: pill
        radius: pill.radius
        blur: 24
        offsetY: 10
        // Dark: a plain shadow; a glow of a near-white primary glares.
        shadowColor: Theme.dark ? Theme.shadowFar : Theme.glowColor(Theme.primary)
    }
    Rectangle {
        id: pill
        anchors.fill: parent
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.primary }
            GradientStop { position: 1; color: Theme.primaryDeep }
        }
        Row {
            anchors.centerIn: parent
            spacing: Theme.spaceM
            LoadingIndicator {
                width: 18
                height: 18
                strokeWidth: 2.2
                color: Theme.onPrimary
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            Text {
                id: label
                text: "连接中…"
                color: Theme.onPrimary
                font.pixelSize: 16
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
