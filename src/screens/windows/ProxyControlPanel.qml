import QtQuick
import QtQuick.Layouts
import Veyra

// Mode, start, stop, running time and traffic of the proxy.
DesktopPanel {
    id: panel

    property bool connected: false
    // The kill switch holds the network after the core stopped: 关闭 lifts it.
    property bool networkHeld: false
    property string proxyMode
    property string durationText
    property string trafficText
    property bool hasNode: false
    signal modeChosen(string mode)
    signal start()
    signal stop()

    readonly property var modes: [
        { label: "全局代理", icon: DesktopIcons.globe, description: "所有应用流量都经过代理节点" },
        { label: "直连模式", icon: DesktopIcons.linkOff, description: "不经过代理，直接连接网络" }
    ]
    readonly property var currentMode: modes.find(mode => mode.label === proxyMode)

    // Messages find room beside these rather than over them.
    Component.onCompleted: {
        MessageBar.keepClear(startButton)
        MessageBar.keepClear(stopButton)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spaceM

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: "代理控制"
                color: Theme.headlineText
                font.pixelSize: 16
                font.weight: Font.Bold
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Icon {
                glyph: DesktopIcons.tune
                size: 20
                color: Theme.hintText
            }
        }

        Text {
            text: "代理模式"
            color: Theme.bodyText
            font.pixelSize: 12
        }
        Flow {
            Layout.fillWidth: true
            spacing: Theme.spaceS
            Accessible.role: Accessible.Grouping
            Accessible.name: "代理模式"
            Repeater {
                model: panel.modes
                ModeChip {
                    required property var modelData
                    objectName: "modeChip_" + modelData.label
                    label: modelData.label
                    icon: modelData.icon
                    selected: modelData.label === panel.proxyMode
                    onTap: panel.modeChosen(label)
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "modeDescription"
            text: panel.currentMode ? panel.currentMode.description : ""
            color: Theme.hintText
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        CommandButton {
            id: startButton
            objectName: "startButton"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spaceXs
            filled: true
            label: panel.connected ? "已启动" : "启动"
            enabled: panel.hasNode && !panel.connected
            onActivated: panel.start()
        }
        CommandButton {
            id: stopButton
            objectName: "stopButton"
            Layout.fillWidth: true
            filled: false
            label: "关闭"
            enabled: panel.connected || panel.networkHeld
            onActivated: panel.stop()
        }

        RuntimeLine {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spaceXs
            label: "运行时长"
            value: panel.durationText
        }
        RuntimeLine {
            Layout.fillWidth: true
            label: "实时流量"
            value: panel.trafficText
        }
    }
}
