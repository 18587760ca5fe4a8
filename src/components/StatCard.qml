import QtQuick
import QtQuick.Layouts
import Veyra

// A small white card: an icon tile and a label, then the content below.
Item {
    id: card

    property string icon
    property color iconColor: Theme.accent
    property color iconBackground: Theme.primaryTint
    property string label
    default property alias content: below.data
    property real padding: 16

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    SoftShadow { target: surface; radius: 20; blur: 8; offsetY: 2; shadowColor: "#0A1E5F8C" }
    SoftShadow { target: surface; radius: 20; blur: 2; offsetY: 1; shadowColor: "#0714BC75" }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: Theme.radiusCard
        color: Theme.card
    }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: card.padding
        spacing: Theme.spaceM
        RowLayout {
            spacing: Theme.spaceM
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: Theme.radiusControl
                color: card.iconBackground
                Icon {
                    anchors.centerIn: parent
                    glyph: card.icon
                    size: 18
                    color: card.iconColor
                }
            }
            Text {
                textFormat: Text.PlainText
                text: card.label
                font.pixelSize: 13
                color: Theme.mutedText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Item {
            id: below
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            Layout.fillWidth: true
        }
    }
}
