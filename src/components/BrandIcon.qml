import QtQuick
import Veyra

// The brand logo in a white rounded square, with an optional primary-coloured shadow.
Item {
    id: icon

    property real size: 64
    property real radius: 24
    property bool shadow: true

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "VeyraVPN"

    SoftShadow {
        target: frame
        visible: icon.shadow
        radius: icon.radius
        blur: 16
        offsetY: 6
        shadowColor: Theme.dark ? Theme.shadowNear : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.16)
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: icon.radius
        color: "white"
    }
    RoundedImage {
        anchors.fill: parent
        anchors.margins: 1
        radius: Math.max(0, icon.radius - 1)
        source: ":/qt/qml/Veyra/assets/brand/veyravpn-logo.png"
    }
    Rectangle {
        anchors.fill: parent
        radius: icon.radius
        color: "transparent"
        border.color: Theme.divider
        border.width: 1
    }
}
