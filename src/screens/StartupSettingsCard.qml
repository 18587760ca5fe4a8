import QtQuick
import QtQuick.Layouts
import Veyra

// 开机自启 and 启动时自动连接 on the profile page: both off unless turned on.
SectionCard {
    id: card

    readonly property AppState appState: AppScope.state

    objectName: "startupSettingsCard"
    padding: Theme.spaceL
    implicitHeight: column.implicitHeight + 36
    accessibleName: "启动设置"

    Connections {
        target: card.appState
        function onSettingFailed(message) { MessageBar.show(message) }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: Theme.spaceL

        SettingRow {
            title: "开机自启"
            hint: "登录桌面时自动启动，隐藏在系统托盘中"
            switchName: "launchAtLoginSwitch"
            on: card.appState !== null && card.appState.launchAtLogin
            onToggled: card.appState.chooseLaunchAtLogin(!on)
        }
        SettingRow {
            title: "启动时自动连接"
            hint: "启动后连接上次使用的节点"
            switchName: "autoConnectSwitch"
            on: card.appState !== null && card.appState.autoConnect
            onToggled: card.appState.chooseAutoConnect(!on)
        }
    }

    component SettingRow: RowLayout {
        id: settingRow
        property string title
        property string hint
        property string switchName
        property bool on
        signal toggled()

        Layout.fillWidth: true
        spacing: Theme.spaceM
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                text: settingRow.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.headlineText
            }
            Text {
                textFormat: Text.PlainText
                text: settingRow.hint
                font.pixelSize: 12
                color: AccountIcons.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        ToggleSwitch {
            objectName: settingRow.switchName
            checked: settingRow.on
            accessibleName: settingRow.title
            onToggled: settingRow.toggled()
        }
    }
}
