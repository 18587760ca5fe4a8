import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The form for a new support ticket.
SubScaffold {
    id: screen

    title: "发起工单"

    TicketCreateController {
        id: controller
        objectName: "ticketCreateController"
        onMessage: text => MessageBar.show(text)
    }

    SectionCard {
        Layout.fillWidth: true
        padding: 0
        implicitHeight: form.implicitHeight + 8
        ColumnLayout {
            id: form
            x: 16
            y: 4
            width: parent.width - 32
            spacing: 0
            TextField {
                id: subjectField
                objectName: "subjectField"
                Layout.fillWidth: true
                placeholderText: "主题（简略描述问题）"
                placeholderTextColor: Theme.hintText
                maximumLength: controller.subjectLimit
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.headlineText
                leftPadding: 0
                rightPadding: 0
                topPadding: Theme.spaceM
                bottomPadding: Theme.spaceM
                background: null
                selectByMouse: true
                focus: true
                enabled: !controller.submitting
                opacity: enabled ? 1 : 0.6
                text: controller.subject
                onTextEdited: controller.subject = text
                Accessible.name: placeholderText
                Keys.onReturnPressed: descriptionField.forceActiveFocus()
                Keys.onEnterPressed: descriptionField.forceActiveFocus()
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            BorderlessTextArea {
                id: descriptionField
                objectName: "descriptionField"
                Layout.fillWidth: true
                placeholderText: "详细描述"
                lines: 5
                maximumLength: controller.descriptionLimit
                enabled: !controller.submitting
                text: controller.description
                onTextChanged: if (text !== controller.description) controller.description = text
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        AppCheckBox {
            id: attach
            objectName: "attachDiagnostics"
            text: "附加诊断信息"
            checked: controller.attachDiagnostics
            enabled: !controller.submitting
            onToggled: controller.attachDiagnostics = checked
            Accessible.role: Accessible.CheckBox
            Layout.fillWidth: true
        }
        Text {
            objectName: "attachDiagnosticsNote"
            Layout.fillWidth: true
            leftPadding: attach.indicator.width + attach.spacing
            text: controller.attachDiagnostics
                  ? "提交时将在描述末尾附上诊断信息（版本、连接状态、最近错误与核心输出），令牌、密码、邮箱与节点密钥已去除"
                  : "附上版本、连接状态与最近错误，便于客服排查"
            font.pixelSize: 12
            color: AccountIcons.secondaryText
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    LoadingIndicator {
        visible: controller.submitting
        Layout.alignment: Qt.AlignHCenter
    }
    PrimaryButton {
        objectName: "submitTicketButton"
        visible: !controller.submitting
        label: "提交工单"
        icon: AccountIcons.send
        onTapped: controller.submit()
    }
}
