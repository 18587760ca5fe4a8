import QtQuick
import Veyra

// The account's round avatar with the verified check at its corner.
Item {
    implicitWidth: 64
    implicitHeight: 64
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.25) }
            GradientStop { position: 1; color: Qt.rgba(Theme.primaryDeep.r, Theme.primaryDeep.g, Theme.primaryDeep.b, 0.45) }
        }
        Icon {
            anchors.centerIn: parent
            glyph: AccountIcons.person
            size: 38
            color: "white"
        }
    }
    Rectangle {
        width: 20
        height: 20
        radius: Theme.radiusControl
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: Theme.primary
        border.width: 2
        border.color: Theme.surface
        Icon {
            anchors.centerIn: parent
            glyph: AccountIcons.check
            size: 12
            color: AccountIcons.onPrimary
        }
    }
}
