import QtQuick
import QtQuick.Controls
import Veyra

// A round ghost button holding one icon (back, refresh, close): the page
// header's and the panels' icon actions look the same everywhere.
AbstractButton {
    id: button

    property string glyph
    property string label
    property color iconColor: Theme.headlineText
    property real iconSize: 22

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    contentItem: Icon {
        glyph: button.glyph
        size: button.iconSize
        color: button.iconColor
        opacity: button.enabled ? 1 : 0.4
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? Theme.border : button.hovered ? Theme.mutedSurface : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.primary
    }
    PlainToolTip {
        visible: (button.hovered || button.visualFocus) && button.label !== ""
        text: button.label
    }
    Accessible.role: Accessible.Button
    Accessible.name: label
}
