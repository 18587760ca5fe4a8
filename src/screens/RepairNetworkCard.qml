import QtQuick
import QtQuick.Layouts
import Veyra

// 修复网络: removes what VeyraVPN may have left (its firewall table, its DNS
// settings, a stray core) and says in one sentence what it found.
SectionCard {
    id: card

    readonly property AppState appState: AppScope.state
    readonly property bool busy: appState !== null && appState.repairingNetwork
    readonly property bool connected: appState !== null && appState.connected

    objectName: "repairNetworkCard"
    padding: Theme.spaceL
    implicitHeight: body.implicitHeight + 36
    accessibleName: "修复网络"

    // The outcome in one sentence, also when this part has gone from view.
    Connections {
        target: card.appState
        function onNetworkRepaired(sentence, failed) { MessageBar.show(sentence) }
    }

    ColumnLayout {
        id: body
        width: parent.width
        spacing: Theme.spaceM
        RowLayout {
            spacing: Theme.spaceM
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 11
                color: Theme.primaryTint
                Icon { anchors.centerIn: parent; glyph: "\ue869"; size: 20; color: Theme.accent }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    text: "修复网络"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.headlineText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    textFormat: Text.PlainText
                    text: card.connected ? "请先关闭连接再修复网络"
                        : "清除 VeyraVPN 异常退出后可能遗留的防火墙规则、DNS 设置和核心进程"
                    font.pixelSize: 12
                    color: AccountIcons.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Text {
            objectName: "repairResultText"
            visible: text !== ""
            text: card.appState ? card.appState.repairResult : ""
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Theme.bodyText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        OutlineButton {
            objectName: "repairNetworkButton"
            label: card.busy ? "正在修复..." : "修复网络"
            icon: "\ue869"
            expand: true
            actionable: !card.busy && !card.connected
            onTapped: card.appState.requestRepairNetwork()
        }
    }
}
