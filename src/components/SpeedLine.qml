import QtQuick
import Veyra

// "↑ 1.2 MB/s  ↓ 850 KB/s": the connection's speed in one line.
Row {
    id: line

    property string uploadText: "0 B/s"
    property string downloadText: "0 B/s"
    property int pixelSize: 12
    property color uploadColor: Theme.secondary
    property color downloadColor: Theme.primary

    spacing: Theme.spaceM
    Accessible.role: Accessible.StaticText
    Accessible.name: "上传 " + uploadText + "，下载 " + downloadText

    Text {
        objectName: "uploadSpeedText"
        textFormat: Text.PlainText
        text: "↑ " + line.uploadText
        color: line.uploadColor
        font.pixelSize: line.pixelSize
        font.weight: Font.DemiBold
    }
    Text {
        objectName: "downloadSpeedText"
        textFormat: Text.PlainText
        text: "↓ " + line.downloadText
        color: line.downloadColor
        font.pixelSize: line.pixelSize
        font.weight: Font.DemiBold
    }
}
