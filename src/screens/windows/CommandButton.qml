import QtQuick
import Veyra

// A 48 high power button: filled in the primary colour, or a card with a red label.
Rectangle {
    id: button

    property string label
    property string icon: DesktopIcons.power
    property bool filled: true
    signal activated()

    // Disabled: a quiet muted fill with grey ink, readable as a state (white on
    // a faded primary read at about 2.5:1).
    readonly property color foreground: !enabled ? Theme.faintText : filled ? Theme.onPrimary : Theme.danger

    function trigger() {
        if (enabled)
            activated()
    }

    implicitHeight: 48
    radius: height / 2
    color: !enabled ? Theme.mutedSurface : filled ? Theme.primary : Theme.card
    border.width: activeFocus ? 2 : filled && enabled ? 0 : 1
    border.color: activeFocus ? Theme.accent : Theme.dark ? Theme.outline : "#D5D8DD"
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
        spacing: Theme.spaceS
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
