import QtQuick
import QtQuick.Layouts
import Veyra

// The user's support tickets; a tap opens the conversation.
SubScaffold {
    id: screen

    // `embedded` (from SubScaffold) is set inside the desktop shell: no back button.
    title: "工单"

    TicketListController {
        id: controller
        objectName: "ticketListController"
        onMessage: text => MessageBar.show(text)
    }

    AsyncView {
        objectName: "ticketList"
        Layout.fillWidth: true
        minHeight: 160
        hasValue: controller.hasValue
        hasError: controller.hasError
        errorText: controller.errorText
        isEmpty: controller.isEmpty
        emptyText: "暂无工单"
        onRetry: controller.load()
        content: SectionCard {
            padding: 0
            implicitHeight: rows.implicitHeight + 8
            Column {
                id: rows
                x: 14
                y: 4
                width: parent.width - 28
                Repeater {
                    model: controller.tickets
                    delegate: TicketRow {
                        objectName: "ticketRow"
                        required property int index
                        width: rows.width
                        showDivider: index < controller.tickets.count - 1
                        onTapped: controller.openDetail(ticketId)
                    }
                }
            }
        }
    }

    PrimaryButton {
        objectName: "newTicketButton"
        label: "提交新工单"
        icon: AccountIcons.add
        onTapped: controller.openCreate()
    }

    Component.onCompleted: controller.ensureLoaded()
}
