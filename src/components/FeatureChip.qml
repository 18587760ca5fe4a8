import QtQuick
import Veyra

// One feature of a plan: a check and the text in a muted pill, as wide as its content.
Rectangle {
    id: chip

    property string text

    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 10
    radius: height / 2
    color: Theme.mutedSurface
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spaceXs
        Icon {
            glyph: CommerceStyle.check
            size: 14
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: chip.text
            color: Theme.bodyText
            font.pixelSize: 12
            font.weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
