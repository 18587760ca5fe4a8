import QtQuick
import QtQuick.Layouts
import Veyra

// One of the header's figures: an icon beside a title, a large value and a caption.
DesktopPanel {
    id: metric

    property string icon
    property string title
    property string value
    property string caption
    property color color: Theme.primary

    // Beside the icon sidebar the three cards share little room.
    readonly property bool narrow: width < 170

    padding: narrow ? 12 : 16
    Accessible.role: Accessible.StaticText
    Accessible.name: title + " " + value + " " + caption

    RowLayout {
        anchors.fill: parent
        spacing: metric.narrow ? 8 : 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            width: metric.narrow ? 30 : 40
            height: width
            radius: Theme.radiusControl
            color: Qt.rgba(metric.color.r, metric.color.g, metric.color.b, 0.12)
            Icon {
                anchors.centerIn: parent
                glyph: metric.icon
                size: metric.narrow ? 18 : 22
                color: metric.color
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                text: metric.title
                color: Theme.bodyText
                font.pixelSize: 12
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                textFormat: Text.PlainText
                text: metric.value
                color: metric.color
                font.pixelSize: metric.narrow ? 16 : 20
                font.weight: Font.Bold
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                textFormat: Text.PlainText
                text: metric.caption
                color: Theme.hintText
                font.pixelSize: 11
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}
