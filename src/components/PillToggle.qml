import QtQuick
import QtQuick.Layouts
import Veyra

// A segmented switch: options share the width, the selected one is filled with
// the primary gradient. It keeps no selection of its own: the owner passes
// `selectedIndex` back after `chosen`.
Rectangle {
    id: toggle

    property var labels: []
    property int selectedIndex: -1
    // Option index → short badge text.
    property var badges: ({})
    signal chosen(int index)

    implicitWidth: 320
    implicitHeight: options.implicitHeight + 8
    radius: height / 2
    color: Theme.mutedSurface
    Accessible.role: Accessible.PageTabList

    RowLayout {
        id: options
        anchors.fill: parent
        anchors.margins: 4
        spacing: 0

        Repeater {
            model: toggle.labels

            Item {
                id: option

                required property int index
                required property string modelData
                readonly property bool current: index === toggle.selectedIndex
                readonly property string badge: toggle.badges && toggle.badges[index] !== undefined ? String(toggle.badges[index]) : ""

                objectName: "pillOption"
                Layout.fillWidth: true
                Layout.preferredWidth: 1 // equal shares
                implicitHeight: Math.max(label.implicitHeight, badgePill.visible ? badgePill.implicitHeight : 0) + 20
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.checkable: true
                Accessible.checked: current
                Accessible.onPressAction: toggle.chosen(index)
                Keys.onReturnPressed: toggle.chosen(index)
                Keys.onSpacePressed: toggle.chosen(index)

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    opacity: option.current ? 1 : 0
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.primary }
                        GradientStop { position: 1; color: Theme.primaryDeep }
                    }
                    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.Linear } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "transparent"
                    border.width: option.activeFocus ? 2 : 0
                    border.color: Theme.accent
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        id: label
                        textFormat: Text.PlainText
                        text: option.modelData
                        color: option.current ? Theme.onPrimary : (Theme.dark ? Theme.hintText : "#6B6B70")
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Rectangle {
                        id: badgePill
                        visible: option.badge !== ""
                        implicitWidth: badgeText.implicitWidth + 12
                        implicitHeight: badgeText.implicitHeight + 4
                        radius: height / 2
                        color: option.current ? Qt.rgba(1, 1, 1, 0.25) : Theme.primaryTint
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            id: badgeText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: option.badge
                            color: option.current ? Theme.onPrimary : Theme.accent
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: toggle.chosen(option.index)
                }
            }
        }
    }
}
