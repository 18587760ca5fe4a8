import QtQuick
import QtQuick.Layouts
import Veyra

// One figure of the running-time card: icon and label, the value below.
ColumnLayout {
    id: metric

    property string icon
    property string label
    property string value
    property color color: Theme.primary

    spacing: Theme.spaceS
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: Theme.spaceXs
        Icon {
            glyph: metric.icon
            size: 16
            color: metric.color
        }
        Text {
            textFormat: Text.PlainText
            text: metric.label
            color: Theme.hintText
            font.pixelSize: 12
            Accessible.ignored: true
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "metricValue"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: metric.value
        color: Theme.headlineText
        font.pixelSize: 15
        font.weight: Font.Bold
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
