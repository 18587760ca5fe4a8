import QtQuick
import Veyra

// A small pill button of an order row: filled in the primary colour, or
// outlined in `color`. Without an action it is drawn at half opacity.
Item {
    id: button

    property string label
    property bool filled: false
    property color color: Theme.primary
    property bool actionable: true
    signal tapped()

    function activate() {
        if (actionable)
            tapped()
    }

    implicitWidth: text.implicitWidth + 36
    implicitHeight: text.implicitHeight + 16
    opacity: actionable ? 1 : 0.5
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.filled ? Theme.primary : "transparent"
        border.width: button.activeFocus ? 2 : (button.filled ? 0 : 1)
        border.color: button.activeFocus ? Theme.accent : Qt.rgba(button.color.r, button.color.g, button.color.b, 0.5)
    }
    activeFocusOnTab: actionable
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: activate()
    Keys.onReturnPressed: activate()
    Keys.onSpacePressed: activate()

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: button.label
        color: button.filled ? Theme.onPrimary : button.color
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.actionable
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activate()
    }
}
