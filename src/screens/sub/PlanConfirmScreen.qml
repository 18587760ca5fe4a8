import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The chosen plan and price, an optional coupon and the payment method; creates
// and pays the order and shows the result with the payment link.
SubScaffold {
    id: screen

    objectName: "planConfirmScreen"
    title: "确认订单"

    PlanConfirmController {
        id: controller
        objectName: "planConfirmController"
        onMessage: text => MessageBar.show(text)
        onPendingOrderFound: pendingDialog.open()
        onRepeatPurchaseQuestion: question => {
            repeatDialog.text = question
            repeatDialog.open()
        }
    }

    ActionDialog {
        id: repeatDialog
        objectName: "repeatPurchaseDialog"
        title: "再次购买"
        dismissLabel: "取消"
        confirmLabel: "再次购买"
        onConfirmed: controller.submitAgain()
    }

    ActionDialog {
        id: pendingDialog
        objectName: "pendingOrderDialog"
        title: "您有未支付的订单"
        text: "您有一笔待支付的订单，请先完成支付或取消后再购买。可前往订单页面查看并支付。"
        dismissLabel: "知道了"
        confirmLabel: "前往订单"
        onConfirmed: Router.push("/profile/orders")
    }

    SectionCard {
        objectName: "noPlanCard"
        visible: !controller.hasPlan
        Layout.fillWidth: true
        Text {
            text: "未选择套餐"
            color: Theme.bodyText
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // The plan with its own colour.
    SectionCard {
        objectName: "planHeaderCard"
        visible: controller.hasPlan
        Layout.fillWidth: true
        padding: Theme.spaceL
        accessibleName: controller.planName

        RowLayout {
            width: parent.width
            spacing: Theme.spaceM
            Rectangle {
                implicitWidth: 46
                implicitHeight: 46
                radius: 23
                color: Qt.rgba(controller.planAccent.r, controller.planAccent.g, controller.planAccent.b, Theme.dark ? 0.3 : 0.12)
                Icon {
                    anchors.centerIn: parent
                    glyph: CommerceStyle.planGlyph(controller.planIcon)
                    size: 24
                    // The stored colour is near-black; on a dark surface the icon takes the text colour.
                    color: Theme.dark ? Theme.headlineText : controller.planAccent
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceXs
                Text {
                    textFormat: Text.PlainText
                    text: controller.planName
                    color: Theme.headlineText
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: controller.planSubtitle
                    color: Theme.hintText
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }

    SectionCard {
        objectName: "summaryCard"
        visible: controller.hasPlan
        Layout.fillWidth: true
        padding: Theme.spaceL
        accessibleName: "订单摘要"

        ColumnLayout {
            width: parent.width
            spacing: 0
            SummaryRow { label: "计费方式"; value: controller.cycleLabel }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            SummaryRow { label: "套餐价格"; value: controller.priceText }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            SummaryRow { objectName: "amountDueRow"; label: "应付金额"; value: controller.priceText; emphasized: true }
        }
    }

    SectionCard {
        visible: controller.hasPlan
        Layout.fillWidth: true
        padding: Theme.spaceM
        accessibleName: "优惠码"

        TextField {
            id: coupon
            objectName: "couponField"
            width: parent.width
            enabled: !controller.submitting
            text: controller.couponText
            onTextEdited: controller.couponText = text
            placeholderText: "优惠码（可选）"
            placeholderTextColor: Theme.hintText
            color: Theme.headlineText
            font.pixelSize: 14
            leftPadding: 38
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeyDone
            Keys.onReturnPressed: focus = false
            Accessible.role: Accessible.EditableText
            Accessible.name: "优惠码（可选）"
            background: Rectangle {
                implicitHeight: 44
                radius: Theme.radiusControl
                color: Theme.mutedSurface
                border.width: coupon.activeFocus ? 2 : 0
                border.color: Theme.primary
            }
            Icon {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                glyph: CommerceStyle.coupon
                size: 20
                color: Theme.hintText
            }
        }
    }

    PaymentMethodsCard {
        objectName: "paymentMethodsCard"
        visible: controller.hasPlan
        Layout.fillWidth: true
        loaded: controller.methodsLoaded
        methods: controller.methods
        hasSelection: controller.hasSelectedMethod
        selectedId: controller.selectedMethodId
        enabled: !controller.submitting
        onSelect: id => controller.selectMethod(id)
    }

    PrimaryButton {
        objectName: "submitButton"
        visible: controller.hasPlan
        Layout.fillWidth: true
        label: controller.submitLabel
        actionable: controller.canSubmit
        onTapped: controller.submit()
    }

    Text {
        objectName: "unavailableNote"
        visible: controller.hasPlan && !controller.available
        Layout.alignment: Qt.AlignHCenter
        text: "该计费周期当前不可购买"
        color: Theme.hintText
        font.pixelSize: 13
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    CheckoutResultCard {
        objectName: "checkoutResultCard"
        visible: controller.hasResult
        Layout.fillWidth: true
        tradeNo: controller.lastTradeNo
        kind: controller.resultKind
        url: controller.resultUrl
        resultText: controller.resultText
        onOpenLink: controller.openPayLink()
        onCopy: controller.copyResult()
    }
}
