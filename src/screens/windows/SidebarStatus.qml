import QtQuick
import QtQuick.Layouts
import Veyra

// The full sidebar's status card; only its running time moves once a second.
Rectangle {
    id: card

    readonly property color stateColor: selector.connected ? Theme.primary : Theme.idleMark

    implicitHeight: column.implicitHeight + 28
    radius: Theme.radiusCard
    color: Theme.card
    border.width: 1
    border.color: Theme.border

    ConnectionStateSelector { id: selector }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: Theme.spaceS

        RowLayout {
            spacing: Theme.spaceS
            Layout.fillWidth: true
            Icon {
                glyph: DesktopIcons.shield
                size: 18
                color: card.stateColor
            }
            Text {
                textFormat: Text.PlainText
                text: selector.connected ? "连接状态" : "代理状态"
                color: Theme.bodyText
                font.pixelSize: 12
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            Rectangle {
                width: 8
                height: 8
                radius: 4
                color: card.stateColor
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "sidebarStateText"
            text: selector.connected ? "已连接" : "未连接"
            color: selector.connected ? Theme.accent : Theme.headlineText
            font.pixelSize: 16
            font.weight: Font.Bold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            text: "已连接时间"
            color: Theme.hintText
            font.pixelSize: 11
        }
        Text {
            textFormat: Text.PlainText
            objectName: "sidebarDurationText"
            text: selector.state ? selector.state.proxyDurationDisplay : ""
            color: Theme.headlineText
            font.pixelSize: 14
            font.weight: Font.DemiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: "已连接时间 " + text
        }
        Text {
            text: "V1.1.0 Beta"
            color: Theme.hintText
            font.pixelSize: 11
            Layout.topMargin: Theme.spaceXs
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
