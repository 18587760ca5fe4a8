import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// Choosing the proxy mode. `currentMode` is the mode when the sheet opened.
BottomSheet {
    id: sheet

    property string currentMode
    signal chosen(string mode)

    readonly property var modes: [
        { label: "全局代理", subtitle: "所有应用流量都经过代理节点" },
        { label: "直连模式", subtitle: "不经过代理，直接连接网络" }
    ]

    function openWith(mode) {
        currentMode = mode
        open()
    }

    topPadding: Theme.spaceM
    bottomPadding: Theme.spaceS

    background: Rectangle {
        color: Theme.card
        radius: 32
        // Square bottom corners: the sheet sits on the window's edge.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.radius
            color: parent.color
        }
    }

    onOpened: rows.itemAt(Math.max(0, sheet.modes.findIndex(m => m.label === sheet.currentMode))).forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 0
        Accessible.role: Accessible.Dialog
        Accessible.name: "代理模式"

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 40
            height: 4
            radius: 2
            color: Theme.divider
            Accessible.ignored: true
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spaceM
            Layout.bottomMargin: Theme.spaceS
            leftPadding: Theme.spaceXl
            rightPadding: Theme.spaceXl
            text: "代理模式"
            color: Theme.headlineText
            font.pixelSize: 18
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            id: rows
            model: sheet.modes
            delegate: FocusScope {
                id: row
                required property var modelData
                readonly property bool current: modelData.label === sheet.currentMode

                objectName: "modeRow_" + modelData.label
                Layout.fillWidth: true
                implicitHeight: rowContent.implicitHeight + 24
                activeFocusOnTab: true
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label + "，" + modelData.subtitle
                Accessible.checkable: true
                Accessible.checked: current
                Accessible.onPressAction: choose()
                Keys.onReturnPressed: choose()
                Keys.onEnterPressed: choose()
                Keys.onSpacePressed: choose()

                function choose() {
                    sheet.chosen(modelData.label)
                    sheet.close()
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spaceS
                    anchors.rightMargin: Theme.spaceS
                    radius: Theme.radiusControl
                    color: mouse.containsMouse ? Theme.mutedSurface : "transparent"
                    border.width: row.activeFocus ? 2 : 0
                    border.color: Theme.primary
                }
                RowLayout {
                    id: rowContent
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: Theme.spaceXl
                    anchors.rightMargin: Theme.spaceXl
                    spacing: Theme.spaceM
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Text {
                            textFormat: Text.PlainText
                            text: row.modelData.label
                            color: Theme.headlineText
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: row.modelData.subtitle
                            color: Theme.hintText
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }
                    }
                    Icon {
                        objectName: "modeCheck"
                        visible: row.current
                        glyph: HomeIcons.check
                        size: 22
                        color: Theme.primary
                    }
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.choose()
                }
            }
        }
    }
}
