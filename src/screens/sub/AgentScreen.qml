import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The agent (reseller) centre: level, figures, commission rules, and the
// application or the way to invite.
SubScaffold {
    id: screen

    title: "代理中心"

    AgentController {
        id: controller
        objectName: "agentController"
        onMessage: text => MessageBar.show(text)
    }

    AsyncView {
        objectName: "agentBody"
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
                objectName: "agentHeader"
                Layout.fillWidth: true
                title: "代理中心"
                subtitle: controller.headerText
            }

            GridLayout {
                objectName: "agentStatsGrid"
                visible: controller.isAgent
                Layout.fillWidth: true
                columns: 2
                columnSpacing: Theme.spaceM
                rowSpacing: Theme.spaceM
                Repeater {
                    model: controller.statBoxes
                    delegate: StatBox {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        centred: false
                        value: modelData.value
                        label: modelData.label
                    }
                }
            }

            SectionCard {
                objectName: "agentBalance"
                visible: controller.isAgent
                Layout.fillWidth: true
                padding: Theme.spaceL
                implicitHeight: balanceRow.implicitHeight + 40
                accessibleName: "代理佣金余额 " + controller.commissionText
                RowLayout {
                    id: balanceRow
                    width: parent.width
                    Text {
                        text: "代理佣金余额"
                        font.pixelSize: 14
                        color: Theme.bodyText
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: controller.commissionText
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: Theme.accent
                    }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                padding: Theme.spaceL
                implicitHeight: rules.implicitHeight + 40
                ColumnLayout {
                    id: rules
                    width: parent.width
                    spacing: Theme.spaceM
                    Text {
                        text: "返佣说明"
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.headlineText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    TextEdit {
                        text: controller.rulesText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font.pixelSize: 13
                        color: Theme.bodyText
                        selectionColor: Theme.primaryTint
                        selectedTextColor: Theme.headlineText
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            PrimaryButton {
                objectName: "agentApplyButton"
                visible: !controller.isAgent
                label: controller.applying ? "提交中..." : "申请成为代理（提交工单）"
                icon: AccountIcons.appRegistration
                actionable: !controller.applying
                onTapped: controller.apply()
            }
            PrimaryButton {
                objectName: "agentInviteButton"
                visible: controller.isAgent
                label: "去邀请好友"
                icon: AccountIcons.groupAdd
                onTapped: controller.openInvite()
            }
        }
    }

    Component.onCompleted: controller.ensureLoaded()
}
