import QtQuick
import QtQuick.Layouts
import Veyra

// The title block of a destination page: title, subtitle, optional actions and the crown badge.
RowLayout {
    id: header

    property string title
    property string subtitle
    default property alias actions: actionRow.data

    spacing: Theme.spaceM

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceXs
        Text {
            textFormat: Text.PlainText
            text: header.title
            color: Theme.headlineText
            font.pixelSize: 24
            font.weight: Font.Bold
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            textFormat: Text.PlainText
            text: header.subtitle
            color: Theme.hintText
            font.pixelSize: 13
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Row {
        id: actionRow
        spacing: Theme.spaceS
        Layout.alignment: Qt.AlignVCenter
    }
    CrownBadge {
        Layout.alignment: Qt.AlignVCenter
    }
}
