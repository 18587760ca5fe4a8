import QtQuick
import Veyra

// A round country marker: a disc in the country's colour with its code.
Item {
    id: flag

    property string iso: "XX"
    readonly property color discColor: NodeDisplay.countryColor(iso)

    implicitWidth: 40
    implicitHeight: 40
    Accessible.role: Accessible.Graphic
    Accessible.name: iso

    SoftShadow {
        target: disc
        radius: disc.radius
        blur: 6
        offsetY: 2
        shadowColor: Qt.rgba(flag.discColor.r, flag.discColor.g, flag.discColor.b, 0.25)
    }
    Rectangle {
        id: disc
        anchors.fill: parent
        radius: Math.min(width, height) / 2
        color: flag.discColor
        // Near-black discs (Germany's) would vanish on dark cards.
        border.width: Theme.dark ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.22)
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: flag.iso
            color: "white"
            font.bold: true
            font.pixelSize: Math.max(1, Math.round(0.36 * flag.width))
            font.letterSpacing: 0.2
        }
    }
}
