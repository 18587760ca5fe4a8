import QtQuick
import Veyra

// One theme choice: tinted and bordered in the primary colour when selected.
FocusScope {
    id: chip

    property string label
    property bool selected: false
    signal tapped()

    implicitWidth: text.implicitWidth + 32
    implicitHeight: text.implicitHeight + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onSpacePressed: tapped()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.selected ? Theme.primaryTint : Theme.mutedSurface
        border.width: chip.activeFocus ? 2 : 1
        border.color: chip.selected || chip.activeFocus ? Theme.primary : Theme.divider
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    Text {
        id: text
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: chip.label
        font.pixelSize: 14
        font.weight: chip.selected ? Font.Bold : Font.DemiBold
        color: chip.selected ? Theme.accent : AccountIcons.secondaryText
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.tapped()
    }
}
