import QtQuick
import QtQuick.Layouts
import Veyra

// A label and a value on one row; it has no action.
RowLayout {
    id: row

    property string icon
    property color iconColor: "#18181B"
    property string label
    property string value
    property color valueColor: Theme.headlineText

    spacing: Theme.spaceM
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    Item { implicitHeight: 14 + 14 + Math.max(19, valueText.implicitHeight); implicitWidth: 0 }
    Icon { glyph: row.icon; size: 19; color: row.iconColor }
    Text { textFormat: Text.PlainText; text: row.label; font.pixelSize: 14; color: Theme.bodyText }
    Item { Layout.fillWidth: true }
    Text { textFormat: Text.PlainText; id: valueText; text: row.value; font.pixelSize: 14; font.weight: Font.DemiBold; color: row.valueColor }
    Icon { glyph: Icons.chevronRight; size: 20; color: Theme.idleMark }
}
