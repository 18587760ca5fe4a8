import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The dashboard's first row: connection status beside three metric cards.
RowLayout {
    id: header

    property bool connected: false
    property bool hasNode: false
    property string nodeName
    property string nodeRegion
    property int latencyMs: -1
    property real uplinkBytes: 0
    property real downlinkBytes: 0
    // The last start or stop failure; shown in place of the hint until it clears.
    property string errorText
    // "正在重连（第 N 次）…" while an automatic reconnect runs; before the failure.
    property string reconnectText

    spacing: Theme.spaceL

    ColumnLayout {
        Layout.preferredWidth: 190
        Layout.maximumWidth: 190
        Layout.alignment: Qt.AlignVCenter
        spacing: Theme.spaceS

        Text {
            text: "节点代理"
            color: Theme.headlineText
            font.pixelSize: 24
            font.weight: Font.Bold
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RowLayout {
            spacing: Theme.spaceS
            Layout.fillWidth: true
            Rectangle {
                width: 8
                height: 8
                radius: 4
                color: header.connected ? Theme.primary : Theme.idleMark
            }
            Text {
                textFormat: Text.PlainText
                objectName: "headerStateText"
                text: header.connected ? "已连接" : "未连接"
                color: header.connected ? Theme.accent : Theme.bodyText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        // One line, elided: a core failure carries many lines of output, and the
        // whole text stays in the tooltip, the message bar and the accessible name.
        Text {
            id: note
            textFormat: Text.PlainText
            objectName: "headerNoteText"
            readonly property bool reconnecting: !header.connected && header.reconnectText !== ""
            readonly property bool failed: !header.connected && !reconnecting && header.errorText !== ""
            readonly property string fullText: reconnecting ? header.reconnectText
                : failed ? header.errorText : header.connected ? "当前代理运行正常" : "选择节点后启动代理"
            text: fullText.split("\n")[0]
            color: failed ? Theme.danger : Theme.hintText
            font.pixelSize: 12
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: failed ? Accessible.AlertMessage : Accessible.StaticText
            Accessible.name: fullText

            // The whole failure on hover. Only a failure listens for the
            // pointer: while it is over the window, every frame asks each
            // listener whether it is hovered.
            Loader {
                anchors.fill: parent
                active: note.failed
                sourceComponent: Item {
                    HoverHandler { id: noteHover }
                    PlainToolTip {
                        visible: noteHover.hovered
                        text: note.fullText
                    }
                }
            }
        }
        ReconnectButton {
            objectName: "dashboardReconnect"
        }
    }

    MetricCard {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        icon: DesktopIcons.locationOn
        title: "当前节点"
        value: header.hasNode ? header.nodeName : "未选择"
        caption: header.hasNode ? header.nodeRegion : "请选择可用节点"
        color: Theme.primary
    }
    MetricCard {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        icon: DesktopIcons.signalBars
        title: "延迟"
        value: NodeDisplay.latencyLabel(header.latencyMs)
        caption: "网络延迟"
        color: Theme.latencyTextColor(header.latencyMs, Theme.dark)
    }
    MetricCard {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        icon: DesktopIcons.pieChart
        title: "流量统计"
        value: Format.bytes(header.uplinkBytes + header.downlinkBytes)
        caption: "↑ " + Format.bytes(header.uplinkBytes) + "   ↓ " + Format.bytes(header.downlinkBytes)
        color: Theme.accent
    }
}
