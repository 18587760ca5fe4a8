import QtQuick
import Veyra

// A white card with the soft two-layer shadow. Tappable when `actionable`.
FocusScope {
    id: card

    default property alias content: inner.data
    property real padding: 20
    property real radius: 32
    property bool actionable: false
    property string accessibleName
    signal tapped()

    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding
    activeFocusOnTab: actionable
    Accessible.role: actionable ? Accessible.Button : Accessible.Grouping
    Accessible.name: accessibleName
    Accessible.onPressAction: if (actionable) tapped()
    Keys.onReturnPressed: if (actionable) tapped()
    Keys.onSpacePressed: if (actionable) tapped()

    SoftShadow { target: surface; radius: card.radius; blur: 28; offsetY: 12; shadowColor: "#171E5F8C" }
    SoftShadow { target: surface; radius: card.radius; blur: 8; offsetY: 2; shadowColor: "#0A14BC75" }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: Theme.surface
        border.width: card.activeFocus ? 2 : 0
        border.color: Theme.primary
        PressRipple {
            area: mouse
            clipRadius: card.radius
            visible: card.actionable
        }
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.padding
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: card.actionable
        cursorShape: card.actionable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapped()
    }
}
