import QtQuick
import Veyra

// One proxy mode to pick: icon and label in a small rounded chip.
Rectangle {
    id: chip

    property string label
    property string icon
    property bool selected: false
    signal tap()

    readonly property color foreground: selected ? Theme.accent : Theme.mutedText

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 34
    radius: height / 2
    color: selected ? Theme.primaryTint : Theme.windowBackground
    border.width: activeFocus ? 2 : 0
    border.color: Theme.primary
    Behavior on color { ColorAnimation { duration: 200 } }

    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tap()
    Keys.onReturnPressed: tap()
    Keys.onEnterPressed: tap()
    Keys.onSpacePressed: tap()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spaceS
        Icon {
            glyph: chip.icon
            size: 16
            color: chip.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: chip.label
            color: chip.foreground
            font.pixelSize: 13
            font.weight: chip.selected ? Font.DemiBold : Font.Normal
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.tap()
    }
}
