import QtQuick
import Veyra

// An on/off switch that shows a setting kept elsewhere: it never changes
// `checked` itself, it asks through `toggled()` and follows the setting.
// Mouse, Space/Return and the accessibility actions all ask.
Item {
    id: toggle

    property bool checked: false
    property string accessibleName
    signal toggled()

    implicitWidth: 48
    implicitHeight: 28
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: accessibleName
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: toggled()
    Accessible.onToggleAction: toggled()
    Keys.onSpacePressed: toggled()
    Keys.onReturnPressed: toggled()
    Keys.onEnterPressed: toggled()

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? Theme.primary : Theme.mutedSurface
        border.width: toggle.activeFocus ? 2 : 1
        border.color: toggle.activeFocus ? Theme.accent : toggle.checked ? Theme.primary : Theme.divider
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    Rectangle {
        width: 22
        height: 22
        radius: 11
        y: 3
        x: toggle.checked ? parent.width - width - 3 : 3
        color: "white"
        border.width: 1
        border.color: Theme.divider
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.toggled()
    }
}
