import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Veyra

// "我的": the advertisement, the account with its plan and traffic, the
// service menu, the theme choice, the expiry date and signing out.
Flickable {
    id: screen

    objectName: "profileScreen"

    // Room for the compact shell's bottom navigation below 720.
    readonly property real bottomSpace: (Window.window ? Window.window.width : width) >= 720 ? 24 : 100

    contentHeight: column.implicitHeight + 8 + bottomSpace
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ProfileController {
        id: controller
        objectName: "profileController"
        onMessage: text => MessageBar.show(text)
    }
    ProfileSelector { id: account; objectName: "profileSelector" }
    ThemeSelector { id: theme; objectName: "themeSelector" }

    ColumnLayout {
        id: column
        x: 18
        y: 8
        width: screen.width - 36
        spacing: Theme.spaceL

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spaceS
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                // Filling the width, so that the crown badge sits at the right end.
                Text {
                    Layout.fillWidth: true
                    text: "我的"
                    font.pixelSize: 26
                    font.weight: Font.Bold
                    color: Theme.headlineText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    text: "个人信息与服务"
                    font.pixelSize: 13
                    color: AccountIcons.secondaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            CrownBadge {}
        }

        ProfileAdBanner {
            objectName: "adBanner"
            Layout.fillWidth: true
            onLinkTapped: link => controller.openAd(link)
        }

        AsyncView {
            objectName: "profileBody"
            Layout.fillWidth: true
            minHeight: 280
            hasValue: account.hasValue
            hasError: account.hasError
            errorText: account.errorText
            emptyText: "暂无数据"
            onRetry: AppScope.state.refreshProfile()
            content: ProfileAccountBody {
                profile: account
                onCopyUuid: uuid => controller.copyUuid(uuid)
            }
        }

        SectionCard {
            Layout.fillWidth: true
            padding: 0
            implicitHeight: menu.implicitHeight + 8
            Column {
                id: menu
                x: 16
                y: 4
                width: parent.width - 32
                Repeater {
                    model: ProfileMenu.items
                    delegate: MenuRow {
                        required property var modelData
                        required property int index
                        width: menu.width
                        item: modelData
                        showDivider: index < ProfileMenu.items.length - 1
                        onTapped: Router.push(modelData.route)
                    }
                }
            }
        }

        SectionCard {
            Layout.fillWidth: true
            padding: Theme.spaceL
            implicitHeight: themeColumn.implicitHeight + 36
            ColumnLayout {
                id: themeColumn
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
                        Icon { anchors.centerIn: parent; glyph: AccountIcons.palette; size: 20; color: Theme.accent }
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Text {
                            text: "主题配色"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.headlineText
                        }
                        Text {
                            text: "黑白主色与亮色主题可切换"
                            font.pixelSize: 12
                            color: AccountIcons.secondaryText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                }
                Row {
                    spacing: Theme.spaceS
                    Accessible.role: Accessible.Grouping
                    Accessible.name: "主题配色"
                    Repeater {
                        model: theme.choices
                        delegate: ThemeChip {
                            required property var modelData
                            objectName: "themeChip_" + modelData.id
                            label: modelData.label
                            selected: theme.themeId === modelData.id
                            onTapped: if (!selected) AppScope.state.chooseTheme(modelData.id)
                        }
                    }
                }
            }
        }

        AutoReconnectSwitch {
            objectName: "autoReconnectCard"
            Layout.fillWidth: true
        }

        ProfileDiagnosticsCard {
            Layout.fillWidth: true
        }
        RepairNetworkCard { Layout.fillWidth: true }
        KillSwitchCard { Layout.fillWidth: true }
        StartupSettingsCard { Layout.fillWidth: true }

        ColumnLayout {
            visible: account.hasValue
            Layout.fillWidth: true
            spacing: Theme.spaceL

            SectionCard {
                Layout.fillWidth: true
                padding: 0
                implicitHeight: expiry.implicitHeight
                InfoRow {
                    id: expiry
                    x: 18
                    width: parent.width - 36
                    icon: AccountIcons.calendar
                    iconColor: Theme.dark ? Theme.headlineText : "#18181B"
                    label: "会员到期时间"
                    value: account.expireDisplay
                    valueColor: Theme.accent
                }
            }

            OutlineButton {
                objectName: "logoutButton"
                label: AppScope.state.loggingOut ? "正在退出..." : "退出登录"
                icon: AccountIcons.logout
                color: "#FF453A"
                expand: true
                verticalPadding: Theme.spaceL
                actionable: !AppScope.state.loggingOut
                onTapped: controller.logout()
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spaceXs
                Accessible.role: Accessible.StaticText
                Accessible.name: "感谢您使用我们的服务《用户协议》与《隐私政策》"
                Icon { glyph: AccountIcons.shield; size: 14; color: AccountIcons.faintText; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "感谢您使用我们的服务"; font.pixelSize: 12; color: AccountIcons.faintText }
                Text { text: "《用户协议》"; font.pixelSize: 12; color: Theme.accent }
                Text { text: "与"; font.pixelSize: 12; color: AccountIcons.faintText }
                Text { text: "《隐私政策》"; font.pixelSize: 12; color: Theme.accent }
            }
        }
    }
}
