import QtQuick
import QtQuick.Layouts
import Veyra

// The last 60 seconds of upload and download speed, with the speeds now.
DesktopPanel {
    id: panel

    objectName: "speedChartPanel"
    property AppState appState
    implicitHeight: column.implicitHeight + 2 * padding
    padding: Theme.spaceL

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: Theme.spaceS

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM
            Text {
                text: "实时速度"
                color: Theme.headlineText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                text: "最近 60 秒"
                color: Theme.hintText
                font.pixelSize: 12
                Layout.fillWidth: true
            }
            SpeedLine {
                uploadText: panel.appState ? panel.appState.uploadSpeedText : "0 B/s"
                downloadText: panel.appState ? panel.appState.downloadSpeedText : "0 B/s"
                uploadColor: Theme.secondary
                downloadColor: Theme.primary
                pixelSize: 13
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 96
            SpeedChart {
                id: chart
                objectName: "speedChart"
                anchors.fill: parent
                anchors.rightMargin: scaleLabel.width + 8
                state: panel.appState
                uplinkColor: Theme.secondary
                downlinkColor: Theme.primary
                gridColor: Theme.divider
                fillColor: Theme.card // opaque: a repaint blends nothing over the card
                Accessible.role: Accessible.Chart
                Accessible.name: "最近 60 秒的上传和下载速度"
            }
            Text {
                textFormat: Text.PlainText
                id: scaleLabel
                anchors { right: parent.right; top: parent.top }
                text: Format.speed(chart.scaleTop)
                color: Theme.hintText
                font.pixelSize: 11
            }
            Text {
                anchors { right: parent.right; bottom: parent.bottom }
                text: "0"
                color: Theme.hintText
                font.pixelSize: 11
            }
        }
    }
}
