import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// One ticket's conversation with the reply form, or the closed note.
SubScaffold {
    id: screen

    property alias ticketId: controller.ticketId

    title: "工单详情"

    TicketDetailController {
        id: controller
        objectName: "ticketDetailController"
        onMessage: text => MessageBar.show(text)
        onCloseConfirmationRequested: confirmClose.open()
    }

    AsyncView {
        objectName: "ticketDetail"
        Layout.fillWidth: true
        minHeight: 160
        hasValue: controller.hasValue
        hasError: controller.hasError
        errorText: controller.errorText
        emptyText: "暂无数据"
        onRetry: controller.load()
        content: ColumnLayout {
            spacing: Theme.spaceM

            SectionCard {
                Layout.fillWidth: true
                padding: Theme.spaceL
                implicitHeight: header.implicitHeight + 36
                RowLayout {
                    id: header
                    width: parent.width
                    spacing: Theme.spaceM
                    Text {
                        textFormat: Text.PlainText
                        text: controller.subject
                        font.pixelSize: 16
                        font.weight: Font.Bold
                        color: Theme.headlineText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    StatusBadge {
                        label: TicketStatus.label(controller.status)
                        readonly property color tone: TicketStatus.detailColor(controller.status, Theme.accent, Theme.dark)
                        outlined: controller.closed
                        textColor: controller.closed ? tone : AccountIcons.onAccent
                        fill: controller.closed ? undefined : tone
                    }
                }
            }

            SectionCard {
                visible: controller.messages.count === 0
                Layout.fillWidth: true
                padding: Theme.spaceL
                Text {
                    text: "暂无消息记录"
                    font.pixelSize: 14
                    color: AccountIcons.secondaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Repeater {
                model: controller.messages
                delegate: MessageBubble { Layout.fillWidth: true }
            }

            SectionCard {
                visible: controller.closed
                Layout.fillWidth: true
                padding: Theme.spaceL
                implicitHeight: closedNote.implicitHeight + 36
                Text {
                    id: closedNote
                    width: parent.width
                    text: "该工单已关闭，如需帮助请提交新工单。"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: AccountIcons.secondaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            ColumnLayout {
                visible: !controller.closed
                Layout.fillWidth: true
                spacing: 0
                SectionCard {
                    Layout.fillWidth: true
                    padding: 0
                    radius: Theme.radiusField
                    outlined: true
                    focusShown: replyField.activeFocus
                    implicitHeight: replyField.implicitHeight + 8
                    BorderlessTextArea {
                        id: replyField
                        objectName: "replyField"
                        x: 16
                        y: 4
                        width: parent.width - 32
                        placeholderText: "输入回复内容"
                        lines: 4
                        maximumLength: controller.replyLimit
                        enabled: !controller.busy
                        text: controller.reply
                        onTextChanged: if (text !== controller.reply) controller.reply = text
                    }
                }
                Item { implicitHeight: 16 }
                PrimaryButton {
                    objectName: "sendReplyButton"
                    label: controller.sending ? "正在发送..." : "发送回复"
                    icon: AccountIcons.send
                    actionable: !controller.busy
                    onTapped: controller.sendReply()
                }
                Item { implicitHeight: 12 }
                OutlineButton {
                    objectName: "closeTicketButton"
                    label: controller.closing ? "正在关闭..." : "关闭工单"
                    color: Theme.headlineText
                    expand: true
                    verticalPadding: Theme.spaceL
                    actionable: !controller.busy
                    onTapped: controller.close()
                }
            }
        }
    }

    // Dismissing the question counts as no.
    ActionDialog {
        id: confirmClose
        objectName: "confirmCloseDialog"
        title: "关闭工单"
        text: "关闭后将无法继续回复，确定关闭该工单吗？"
        dismissLabel: "取消"
        confirmLabel: "关闭工单"
        onConfirmed: controller.answerClose(true)
        onDismissed: controller.answerClose(false)
    }

    Component.onCompleted: controller.load()
}
