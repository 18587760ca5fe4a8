import QtQuick
import Veyra

// The icon sidebar's proxy status: a shield, coloured while connected.
Item {
    id: status

    implicitHeight: 56

    ConnectionStateSelector { id: selector }

    Rectangle {
        anchors.centerIn: parent
        width: 48
        height: 48
        radius: Theme.radiusControl
        color: Theme.card
        border.width: 1
        border.color: Theme.border
        Accessible.role: Accessible.StaticText
        Accessible.name: selector.connected ? "已连接" : "未连接"

        Icon {
            anchors.centerIn: parent
            glyph: DesktopIcons.shield
            size: 24
            color: selector.connected ? Theme.primary : Theme.idleMark
        }
    }
}
