import QtQuick
import Veyra

// The dashboard's card (white in the light variant), a thin border and a soft shadow around one child.
Item {
    id: panel

    property real padding: 20
    default property alias content: holder.data

    implicitHeight: (holder.children.length > 0 ? holder.children[0].implicitHeight : 0) + 2 * padding

    SoftShadow {
        target: card
        radius: card.radius
        blur: 14
        offsetY: 4
        shadowColor: Theme.dark ? Theme.shadowFar : "#14000000"
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: Theme.radiusCard
        color: Theme.card
        border.width: 1
        border.color: Theme.dark ? Theme.outline : "#E6E8EC"
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: panel.padding
    }
}
