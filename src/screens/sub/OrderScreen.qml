import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The account's orders; an order waiting for payment can be paid or cancelled.
// Stand-alone as a route (with a back button) and embedded in the desktop shell.
SubScaffold {
    id: screen

    objectName: "orderScreen"
    title: "订单查询"
    // Paying at a gateway ends outside the client: the user comes back and refreshes.
    refreshLabel: "刷新订单"
    refreshing: !controller.hasData && !controller.hasError
    onRefreshRequested: if (!controller.busy) controller.reload()

    OrdersController {
        id: controller
        objectName: "ordersController"
        onMessage: text => MessageBar.show(text)
        onPaymentMethodsOffered: (tradeNo, methods) => paymentSheet.offer(tradeNo, methods)
        onCancelConfirmationRequested: (tradeNo, question) => cancelDialog.ask(tradeNo, question)
    }

    PaymentMethodSheet {
        id: paymentSheet
        objectName: "paymentSheet"
        onPicked: (tradeNo, method) => controller.payWith(tradeNo, method)
        onDeclined: tradeNo => controller.paymentDeclined(tradeNo)
    }

    ActionDialog {
        id: cancelDialog
        objectName: "cancelOrderDialog"
        property string tradeNo
        function ask(tradeNo, question) {
            cancelDialog.tradeNo = tradeNo
            cancelDialog.text = question
            open()
        }
        title: "取消订单"
        dismissLabel: "再想想"
        confirmLabel: "确认取消"
        onConfirmed: controller.cancelConfirmed(tradeNo)
    }

    AsyncView {
        objectName: "ordersAsyncView"
        Layout.fillWidth: true
        hasValue: controller.hasData
        hasError: controller.hasError
        errorText: controller.errorText
        isEmpty: controller.hasData ? controller.orderCount === 0 : null
        emptyText: "暂无订单"
        minHeight: 160
        onRetry: controller.reload()
        content: Component {
            SectionCard {
                padding: Theme.spaceL
                accessibleName: "订单列表"

                Column {
                    width: parent.width
                    Repeater {
                        model: controller.orders

                        Column {
                            id: entry
                            required property int index
                            required property string tradeNo
                            required property string planName
                            required property string detail
                            required property string amount
                            required property int status
                            required property string statusLabel
                            required property bool pending

                            width: parent.width

                            Rectangle {
                                visible: entry.index > 0
                                width: parent.width
                                height: 1
                                color: Theme.divider
                            }
                            OrderRow {
                                objectName: "orderRow"
                                width: parent.width
                                tradeNo: entry.tradeNo
                                planName: entry.planName
                                detail: entry.detail
                                amount: entry.amount
                                status: entry.status
                                statusLabel: entry.statusLabel
                                pending: entry.pending
                                busy: controller.busy && controller.busyTradeNo === entry.tradeNo
                                blocked: controller.busy && controller.busyTradeNo !== entry.tradeNo
                                onPay: controller.repay(entry.tradeNo)
                                onCancel: controller.requestCancel(entry.tradeNo)
                            }
                        }
                    }
                }
            }
        }
    }
}
