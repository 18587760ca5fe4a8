import QtQuick
import QtQuick.Layouts
import Veyra

// A label at the left and its value at the right.
RowLayout {
    id: line

    property string label
    property string value

    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    Text {
        textFormat: Text.PlainText
        text: line.label
        color: Theme.bodyText
        font.pixelSize: 13
        Layout.fillWidth: true
        elide: Text.ElideRight
    }
    Text {
        textFormat: Text.PlainText
        text: line.value
        color: Theme.headlineText
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
}
