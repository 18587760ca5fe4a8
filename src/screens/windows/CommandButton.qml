import QtQuick
import Veyra

// A 48 high power button: filled in the primary colour, or a card with a red label.
Rectangle {
    id: button

    property string label
    property string icon: DesktopIcons.power
    property bool filled: true
    signal activated()

    readonly property color foreground: filled ? Theme.onPrimary : enabled ? Theme.danger : "#9AA0A6"

    function trigger() {
        if (enabled)
            activated()
    }

    implicitHeight: 48
    radius: 12
    color: filled ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, enabled ? 1 : 0.42) : Theme.card
    border.width: activeFocus ? 2 : filled ? 0 : 1
    border.color: activeFocus ? Theme.accent : Theme.dark ? Theme.border : "#D5D8DD"
    Behavior on color { ColorAnimation { duration: 200 } }

    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: trigger()
    Keys.onReturnPressed: trigger()
    Keys.onEnterPressed: trigger()
    Keys.onSpacePressed: trigger()

    Row {
        anchors.centerIn: parent
        spacing: 8
        Icon {
            glyph: button.icon
            size: 18
            color: button.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: button.label
            color: button.foreground
            font.pixelSize: 14
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.trigger()
    }
}
