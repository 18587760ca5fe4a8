import QtQuick
import QtQuick.Layouts
import Veyra

// A figure over its label in a card; centred or left-aligned.
SectionCard {
    id: box

    property string value
    property string label
    property bool centred: true

    padding: Theme.spaceL
    implicitHeight: column.implicitHeight + 32
    accessibleName: label + " " + value

    ColumnLayout {
        id: column
        width: parent.width
        spacing: Theme.spaceXs
        Text {
            textFormat: Text.PlainText
            text: box.value
            font.pixelSize: 20
            font.weight: Font.Bold
            color: Theme.headlineText
            elide: Text.ElideRight
            horizontalAlignment: box.centred ? Text.AlignHCenter : Text.AlignLeft
            Layout.fillWidth: true
        }
        Text {
            textFormat: Text.PlainText
            text: box.label
            font.pixelSize: 12
            color: AccountIcons.secondaryText
            horizontalAlignment: box.centred ? Text.AlignHCenter : Text.AlignLeft
            Layout.fillWidth: true
        }
    }
}
