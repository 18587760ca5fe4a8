import QtQuick
import QtQuick.Layouts
import Veyra

// The brand, the title and the connection status. The status line keeps a
// long failure readable: four lines when not connected, two when connected.
RowLayout {
    id: header

    spacing: Theme.spaceM

    HomeStatusSelector { id: status; objectName: "homeStatusSelector" }

    BrandIcon {
        size: 44
        radius: Theme.radiusControl
        Layout.alignment: Qt.AlignTop
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceXs

        Text {
            text: "节点代理"
            color: Theme.headlineText
            font.pixelSize: 22
            font.weight: Font.Bold
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        // Not a layout row: a layout would fix the text's height at one line
        // and elide the rest.
        Item {
            Layout.fillWidth: true
            implicitHeight: statusText.height
            Rectangle {
                objectName: "homeStatusDot"
                y: 5
                width: 8
                height: 8
                radius: 4
                color: status.connected ? Theme.primary : Theme.idleMark
                Behavior on color { ColorAnimation { duration: 200 } }
                Accessible.ignored: true
            }
            Text {
                id: statusText
                textFormat: Text.PlainText
                objectName: "homeStatusText"
                x: 16
                width: parent.width - x
                text: status.statusText
                color: Theme.mutedText
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: status.connected ? 2 : 4
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: "连接状态 " + text
            }
        }
        ReconnectButton {
            objectName: "homeReconnect"
            Layout.topMargin: Theme.spaceXs
        }
    }

    CrownBadge {
        Layout.alignment: Qt.AlignTop
    }
}
