import QtQuick
import QtQuick.Layouts
import Veyra

// One line of the order summary: label at the left, value at the right.
RowLayout {
    id: row

    property string label
    property string value
    property bool emphasized: false

    Layout.fillWidth: true
    Layout.topMargin: Theme.spaceM
    Layout.bottomMargin: Theme.spaceM
    spacing: Theme.spaceM
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    Text {
        textFormat: Text.PlainText
        text: row.label
        color: Theme.bodyText
        font.pixelSize: 14
        Layout.fillWidth: true
    }
    Text {
        textFormat: Text.PlainText
        objectName: "summaryValue"
        text: row.value
        color: row.emphasized ? Theme.accent : Theme.headlineText
        font.pixelSize: row.emphasized ? 18 : 14
        font.weight: Font.Bold
    }
}
