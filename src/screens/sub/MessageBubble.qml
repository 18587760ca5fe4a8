import QtQuick
import QtQuick.Layouts
import Veyra

// One message of the conversation: the user's own on the right in the primary
// tint, support's on the left on the surface colour.
Item {
    id: bubble

    required property string message
    required property bool isMe
    required property string date

    implicitHeight: frame.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: (isMe ? "我" : "客服") + "：" + message + (date !== "" ? "，" + date : "")

    Rectangle {
        id: frame
        anchors.right: bubble.isMe ? parent.right : undefined
        anchors.left: bubble.isMe ? undefined : parent.left
        // At most 70 % of the conversation (320 on a phone-wide window).
        readonly property real maxWidth: Math.min(bubble.width, Math.max(320, bubble.width * 0.7))
        width: Math.min(maxWidth, content.implicitWidth + 28)
        implicitHeight: content.implicitHeight + 20
        radius: Theme.radiusControl
        color: bubble.isMe ? Theme.primaryTint : Theme.card
        border.width: 1
        border.color: Theme.divider

        ColumnLayout {
            id: content
            x: 14
            y: 10
            width: frame.width - 28
            spacing: Theme.spaceXs
            Text {
                textFormat: Text.PlainText
                text: bubble.isMe ? "我" : "客服"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: bubble.isMe ? Theme.accent : AccountIcons.secondaryText
                Layout.alignment: bubble.isMe ? Qt.AlignRight : Qt.AlignLeft
            }
            Text {
                id: body
                text: bubble.message
                font.pixelSize: 14
                color: Theme.headlineText
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                horizontalAlignment: bubble.isMe ? Text.AlignRight : Text.AlignLeft
                Layout.fillWidth: true
                Layout.maximumWidth: frame.maxWidth - 28
            }
            Text {
                textFormat: Text.PlainText
                visible: bubble.date !== ""
                text: bubble.date
                font.pixelSize: 11
                color: AccountIcons.faintText
                Layout.alignment: bubble.isMe ? Qt.AlignRight : Qt.AlignLeft
            }
        }
    }
}
