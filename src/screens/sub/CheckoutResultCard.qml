import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The checkout answer: completed, a payment link to open, or a text to copy.
SectionCard {
    id: card

    property string tradeNo
    property string kind // "completed", "payLink" or "other"
    property string url
    property string resultText
    signal openLink()
    signal copy()

    padding: Theme.spaceL
    accessibleName: "支付结果"

    ColumnLayout {
        width: parent.width
        spacing: Theme.spaceM

        RowLayout {
            spacing: Theme.spaceS
            Icon {
                glyph: card.kind === "completed" ? CommerceStyle.checkCircle
                       : card.kind === "payLink" ? CommerceStyle.openInNew : CommerceStyle.receiptLong
                size: 22
                color: card.kind === "completed" ? Theme.primary : Theme.accent
            }
            Text {
                text: "支付结果"
                color: Theme.headlineText
                font.pixelSize: 16
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "resultTradeNo"
            visible: card.tradeNo !== ""
            text: "订单号：" + card.tradeNo
            color: Theme.bodyText
            font.pixelSize: 13
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "resultCompletedText"
            visible: card.kind === "completed"
            text: "订单已完成，订阅已更新。"
            color: Theme.bodyText
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // The payment link.
        ColumnLayout {
            visible: card.kind === "payLink"
            Layout.fillWidth: true
            spacing: Theme.spaceM
            Text {
                text: "支付请求已生成，请前往以下链接完成支付："
                color: Theme.bodyText
                font.pixelSize: 14
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            TextEdit {
                objectName: "payLinkText"
                textFormat: TextEdit.PlainText
                text: card.url
                readOnly: true
                selectByMouse: true
                color: Theme.accent
                selectionColor: Theme.primaryTint
                font.pixelSize: 13
                wrapMode: TextEdit.WrapAnywhere
                Layout.fillWidth: true
                Accessible.role: Accessible.EditableText
                Accessible.name: "支付链接 " + text
            }
            PrimaryButton {
                objectName: "openPayButton"
                Layout.fillWidth: true
                label: "打开支付"
                icon: CommerceStyle.openInNew
                onTapped: card.openLink()
            }
        }

        // Anything else: the answer as text, to copy.
        ColumnLayout {
            visible: card.kind === "other"
            Layout.fillWidth: true
            spacing: Theme.spaceS
            TextEdit {
                objectName: "resultPlainText"
                textFormat: TextEdit.PlainText
                text: card.resultText
                readOnly: true
                selectByMouse: true
                color: Theme.headlineText
                selectionColor: Theme.primaryTint
                font.pixelSize: 13
                font.family: "monospace"
                wrapMode: TextEdit.WrapAnywhere
                Layout.fillWidth: true
                Accessible.role: Accessible.EditableText
                Accessible.name: "支付信息 " + text
            }
            ToolButton {
                id: copyResult
                objectName: "copyResultButton"
                Layout.alignment: Qt.AlignRight
                hoverEnabled: true
                background: Rectangle {
                    radius: height / 2
                    color: copyResult.down ? Theme.border : copyResult.hovered ? Theme.mutedSurface : "transparent"
                    border.width: copyResult.visualFocus ? 2 : 0
                    border.color: Theme.primary
                }
                contentItem: Row {
                    spacing: Theme.spaceXs
                    Icon { glyph: CommerceStyle.contentCopy; size: 16; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "复制"; color: Theme.accent; font.pixelSize: 13; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
                }
                Accessible.role: Accessible.Button
                Accessible.name: "复制"
                onClicked: card.copy()
            }
        }
    }
}
