import QtQuick
import Veyra

// A white card with the soft two-layer shadow. Tappable when `actionable`.
FocusScope {
    id: card

    default property alias content: inner.data
    property real padding: 20
    property real radius: Theme.radiusSection
    // An input lives in the card: its edge stays visible and shows the focus.
    property bool outlined: false
    property bool focusShown: false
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

    SoftShadow { target: surface; radius: card.radius; blur: 28; offsetY: 12; shadowColor: Theme.shadowFar }
    SoftShadow { target: surface; radius: card.radius; blur: 8; offsetY: 2; shadowColor: Theme.shadowNear }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: card.radius
        color: Theme.card
        // Dark: a hairline edge, so the raised card holds its shape on the page.
        border.width: card.activeFocus || card.focusShown ? 2 : card.outlined || Theme.dark ? 1 : 0
        border.color: card.activeFocus || card.focusShown ? Theme.primary : Theme.outline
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
