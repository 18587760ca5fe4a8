import QtQuick
import QtQuick.Layouts
import Veyra

// 断线保护: while on, a connected machine sends nothing beside the tunnel,
// and a core that stops unexpectedly keeps the block until 关闭 or the next
// start. Shown only where the client can hold the block.
SectionCard {
    id: card

    readonly property AppState appState: AppScope.state

    objectName: "killSwitchCard"
    visible: appState !== null && appState.killSwitchSupported
    padding: Theme.spaceL
    implicitHeight: row.implicitHeight + 36

    RowLayout {
        id: row
        width: parent.width
        spacing: Theme.spaceM

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                text: "断线保护"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.headlineText
            }
            Text {
                text: "连接时只允许经由隧道上网；核心意外退出时保持拦截，直到重新连接或点击“关闭”"
                font.pixelSize: 12
                color: AccountIcons.secondaryText
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
        }
        ToggleSwitch {
            objectName: "killSwitchToggle"
            checked: card.appState !== null && card.appState.killSwitch
            accessibleName: "断线保护"
            onToggled: card.appState.chooseKillSwitch(!checked)
        }
    }
}
