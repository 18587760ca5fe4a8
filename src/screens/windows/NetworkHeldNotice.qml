import QtQuick
import QtQuick.Layouts
import Veyra

// Why nothing loads: the kill switch holds the network after the core stopped
// unexpectedly.
Rectangle {
    id: notice

    objectName: "networkHeldNotice"
    implicitHeight: label.implicitHeight + 24
    radius: 12
    color: Theme.primaryTint
    border.color: Theme.accent
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: Theme.spaceM
        text: "断线保护已拦截全部网络：Orlivo-Core 意外退出。点击“关闭”恢复网络，或重新启动连接。"
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        color: Theme.headlineText
    }
}
