import QtQuick
import Veyra

// The decorative premium badge at the right end of page headers.
Item {
    implicitWidth: 44
    implicitHeight: 44
    Accessible.ignored: true

    SoftShadow {
        target: circle
        radius: 22
        blur: 12
        offsetY: 4
        shadowColor: Theme.dark ? Theme.shadowNear : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
    }
    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        color: Theme.card
        Icon {
            anchors.centerIn: parent
            glyph: Icons.premium
            size: 24
            color: Theme.primary
        }
    }
}
