import QtQuick
import Veyra

// Why 启动时自动连接 did nothing (the node connected to last is gone).
Rectangle {
    id: note

    readonly property AppState appState: AppScope.state
    readonly property string text: appState ? appState.autoConnectNote : ""

    objectName: "autoConnectNote"
    visible: text !== "" && appState !== null && !appState.connected
    implicitHeight: label.implicitHeight + 24
    radius: 12
    color: Theme.card
    border.color: Theme.border
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: Theme.spaceM
        text: note.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 13
        color: Theme.bodyText
    }
}
