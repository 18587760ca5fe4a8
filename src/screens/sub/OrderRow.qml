import QtQuick
import QtQuick.Layouts
import Veyra

// One order: plan, trade number, period and date, amount and status; a pending
// order also offers "取消" and "支付".
ColumnLayout {
    id: row

    property string tradeNo
    property string planName
    property string detail
    property string amount
    property int status: 0
    property string statusLabel
    property bool pending: false
    // This order is being paid or cancelled.
    property bool busy: false
    // Another order is being paid or cancelled.
    property bool blocked: false
    signal pay()
    signal cancel()

    // Paid in the success green, waiting in amber, the rest neutral grey.
    readonly property color statusColor: status === 0 ? Theme.warning : status === 3 ? Theme.success : Theme.neutral

    spacing: Theme.spaceM

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spaceM
        Layout.bottomMargin: row.pending ? 0 : 12
        spacing: Theme.spaceM

        Rectangle {
            implicitWidth: 40
            implicitHeight: 40
            radius: Theme.radiusControl
            color: Theme.primaryTint
            Icon {
                anchors.centerIn: parent
                glyph: CommerceStyle.receiptLong
                size: 20
                color: Theme.primary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceXs
            Text {
                textFormat: Text.PlainText
                text: row.planName
                color: Theme.headlineText
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                textFormat: Text.PlainText
                objectName: "orderDetail"
                text: row.detail
                color: Theme.faintText
                font.pixelSize: 12
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ColumnLayout {
            spacing: Theme.spaceS
            Text {
                textFormat: Text.PlainText
                text: row.amount
                color: Theme.headlineText
                font.pixelSize: 15
                font.weight: Font.Bold
                Layout.alignment: Qt.AlignRight
                Accessible.role: Accessible.StaticText
                Accessible.name: "金额 " + text
            }
            StatusBadge {
                objectName: "orderStatus"
                Layout.alignment: Qt.AlignRight
                label: row.statusLabel
                textColor: row.statusColor
            }
        }
    }

    RowLayout {
        visible: row.pending
        Layout.alignment: Qt.AlignRight
        Layout.bottomMargin: Theme.spaceM
        spacing: Theme.spaceM

        OrderActionButton {
            objectName: "cancelOrderButton"
            label: "取消"
            color: Theme.danger
            actionable: !row.busy && !row.blocked
            onTapped: row.cancel()
        }
        OrderActionButton {
            objectName: "payOrderButton"
            label: row.busy ? "处理中" : "支付"
            filled: true
            actionable: !row.busy && !row.blocked
            onTapped: row.pay()
        }
    }
}
