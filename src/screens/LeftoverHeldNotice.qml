import QtQuick
import QtQuick.Layouts
import Veyra

// Said at start: a firewall table that VeyraVPN's kill switch left when it
// ended abnormally still blocks the network. 解除 removes it (修复网络).
Rectangle {
    id: notice

    readonly property AppState appState: AppScope.state
    readonly property bool busy: appState !== null && appState.repairingNetwork

    objectName: "leftoverHeldNotice"
    visible: appState !== null && appState.leftoverNetworkHeld
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: Theme.primaryTint
    border.color: Theme.danger
    Accessible.role: Accessible.AlertMessage

    // The outcome in one sentence, also when this part has gone from view.
    Connections {
        target: notice.appState
        function onNetworkRepaired(sentence, failed) { MessageBar.show(sentence) }
    }
    Accessible.name: label.text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: Theme.spaceM
        spacing: Theme.spaceM
        Text {
            id: label
            text: "网络已被拦截：VeyraVPN 上次异常退出时，断线保护的防火墙规则未被清除，除本机外的网络都无法访问。"
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: 13
            color: Theme.headlineText
            Layout.fillWidth: true
        }
        OutlineButton {
            objectName: "releaseNetworkButton"
            label: notice.busy ? "正在解除..." : "解除"
            color: Theme.danger
            actionable: !notice.busy
            onTapped: notice.appState.requestRepairNetwork()
        }
    }
}
