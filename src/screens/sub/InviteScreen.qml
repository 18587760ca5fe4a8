import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The invite code, commission figures and the way to share or obtain a code.
SubScaffold {
    id: screen

    // `embedded` (from SubScaffold) is set inside the desktop shell: no back button.
    title: "邀请好友"

    InviteController {
        id: controller
        objectName: "inviteController"
        onMessage: text => MessageBar.show(text)
    }

    AsyncView {
        objectName: "inviteBody"
        Layout.fillWidth: true
        minHeight: 280
        hasValue: controller.hasValue
        hasError: controller.hasError
        errorText: controller.errorText
        emptyText: "暂无数据"
        onRetry: controller.load()
        content: ColumnLayout {
            spacing: Theme.spaceL

            GradientHeader {
                Layout.fillWidth: true
                title: "邀请好友，赚取返利奖励"
                subtitle: "好友通过你的邀请码注册并订阅，奖励自动到账"
            }

            SectionCard {
                Layout.fillWidth: true
                padding: Theme.spaceL
                implicitHeight: codeRow.implicitHeight + 40
                RowLayout {
                    id: codeRow
                    width: parent.width
                    spacing: Theme.spaceM
                    ColumnLayout {
                        spacing: Theme.spaceXs
                        Layout.fillWidth: true
                        Text {
                            text: "我的邀请码"
                            font.pixelSize: 13
                            color: AccountIcons.secondaryText
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "inviteCodeText"
                            text: controller.codeText
                            font.pixelSize: controller.hasCode ? 22 : 16
                            font.weight: Font.Bold
                            font.letterSpacing: controller.hasCode ? 1.5 : 0
                            color: Theme.headlineText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "我的邀请码 " + text
                        }
                    }
                    RoundIconButton {
                        objectName: "copyCodeButton"
                        visible: controller.hasCode
                        glyph: AccountIcons.copy
                        iconColor: Theme.accent
                        label: "复制邀请码"
                        onClicked: controller.copyCode()
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceM
                StatBox {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    value: controller.commissionCountText
                    label: "返利记录"
                }
                StatBox {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    value: controller.commissionBalanceText
                    label: "累计返利"
                }
            }

            PrimaryButton {
                visible: controller.hasCode
                label: "分享邀请链接"
                icon: AccountIcons.share
                onTapped: controller.shareLink()
            }
            PrimaryButton {
                visible: !controller.hasCode && controller.canGenerate
                label: controller.generating ? "生成中..." : "生成邀请码"
                icon: AccountIcons.link
                actionable: !controller.generating
                onTapped: controller.generate()
            }
            SectionCard {
                visible: !controller.hasCode && !controller.canGenerate
                Layout.fillWidth: true
                padding: Theme.spaceL
                implicitHeight: applyColumn.implicitHeight + 40
                ColumnLayout {
                    id: applyColumn
                    width: parent.width
                    spacing: Theme.spaceM
                    Text {
                        text: "生成邀请码需先成为代理"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.headlineText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: controller.applyHint
                        font.pixelSize: 13
                        color: AccountIcons.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Item { implicitHeight: 4 }
                    PrimaryButton {
                        label: controller.applyLabel
                        icon: AccountIcons.arrowForward
                        onTapped: controller.openAgent()
                    }
                }
            }
        }
    }

    Component.onCompleted: controller.ensureLoaded()
}
