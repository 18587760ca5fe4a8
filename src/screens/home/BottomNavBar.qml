import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Veyra

// The compact shell's bottom navigation: outlined icons, filled when active.
Item {
    id: bar

    property int currentIndex: 0
    signal selected(int index)

    readonly property var items: [
        // `outlinePaths`: the outlined form drawn from SVG paths where the font has no glyph for it.
        { label: "首页", icon: "", activeIcon: HomeIcons.home, outlinePaths: HomeIcons.homeOutlined },
        { label: "节点", icon: HomeIcons.globeOutline, activeIcon: HomeIcons.globe, outlinePaths: [] },
        { label: "订阅", icon: "", activeIcon: HomeIcons.receipt, outlinePaths: HomeIcons.receiptOutlined },
        { label: "我的", icon: HomeIcons.personOutline, activeIcon: HomeIcons.person, outlinePaths: [] }
    ]

    implicitHeight: 64
    Accessible.role: Accessible.PageTabList
    Accessible.name: "底部导航"

    // A soft shadow cast upwards.
    SoftShadow {
        target: surface
        radius: 0
        blur: 16
        offsetY: -2
        shadowColor: "#0F141432"
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        color: Theme.dark ? Theme.navigationBackground : "white"
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: Theme.divider
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 1
        spacing: 0

        Repeater {
            model: bar.items
            delegate: FocusScope {
                id: item
                required property var modelData
                required property int index
                readonly property bool active: index === bar.currentIndex

                objectName: "navItem_" + modelData.label
                Layout.fillWidth: true
                Layout.fillHeight: true
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selectable: true
                Accessible.selected: active
                Accessible.onPressAction: bar.selected(index)
                Keys.onReturnPressed: bar.selected(index)
                Keys.onEnterPressed: bar.selected(index)
                Keys.onSpacePressed: bar.selected(index)

                Rectangle {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 8, 72)
                    height: parent.height - 10
                    radius: Theme.radiusControl
                    color: "transparent"
                    border.width: item.activeFocus ? 2 : 0
                    border.color: Theme.primary
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Item {
                        objectName: "navIcon"
                        readonly property bool outlinedPaths: !item.active && item.modelData.outlinePaths.length > 0
                        readonly property color tint: item.active ? Theme.accent : Theme.hintText
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 24
                        height: 24
                        Icon {
                            visible: !parent.outlinedPaths
                            anchors.centerIn: parent
                            glyph: item.active ? item.modelData.activeIcon : item.modelData.icon
                            size: 24
                            color: parent.tint
                        }
                        Shape {
                            visible: parent.outlinedPaths
                            anchors.fill: parent
                            antialiasing: true
                            ShapePath {
                                fillColor: Theme.hintText
                                strokeColor: "transparent"
                                fillRule: ShapePath.OddEvenFill
                                PathSvg { path: item.modelData.outlinePaths[0] || "" }
                            }
                            ShapePath {
                                fillColor: Theme.hintText
                                strokeColor: "transparent"
                                fillRule: ShapePath.OddEvenFill
                                PathSvg { path: item.modelData.outlinePaths[1] || "" }
                            }
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: item.modelData.label
                        color: item.active ? Theme.accent : Theme.hintText
                        font.pixelSize: 12
                        font.weight: item.active ? Font.Bold : Font.Normal
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.selected(item.index)
                }
            }
        }
    }
}
