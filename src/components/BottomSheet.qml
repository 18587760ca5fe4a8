import QtQuick
import QtQuick.Controls
import Veyra

// A modal sheet rising from the bottom edge of the window, at most 560 wide.
// Escape or a click outside closes it.
Popup {
    id: sheet

    parent: Overlay.overlay
    width: Math.min(560, parent ? parent.width : 560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    modal: true
    focus: true
    padding: 0
    topPadding: Theme.spaceL
    bottomPadding: Theme.spaceL
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: "#66000000" }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; to: sheet.parent ? sheet.parent.height - sheet.height : 0; duration: 220; easing.type: Easing.OutCubic }
    }

    background: Rectangle {
        color: Theme.card
        radius: Theme.radiusCard
        // Square bottom corners: the sheet sits on the window's edge.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.radius
            color: parent.color
        }
    }
}
