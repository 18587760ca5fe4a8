import QtQuick
import QtQuick.Layouts
import Veyra

// Three reassurances under the plans: safe payment, cancel any time, privacy.
RowLayout {
    id: row

    readonly property var items: [
        { icon: CommerceStyle.verifiedUser, title: "安全支付", subtitle: "加密保障" },
        { icon: CommerceStyle.autorenew, title: "支持随时取消", subtitle: "无隐藏费用" },
        { icon: CommerceStyle.lock, title: "隐私保护", subtitle: "不记录日志" }
    ]

    spacing: 0

    Repeater {
        model: row.items

        RowLayout {
            id: entry
            required property int index
            required property var modelData

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            spacing: 0

            Rectangle {
                visible: entry.index > 0
                implicitWidth: 1
                implicitHeight: 30
                color: Theme.divider
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Accessible.role: Accessible.StaticText
                Accessible.name: entry.modelData.title + "，" + entry.modelData.subtitle

                Icon {
                    glyph: entry.modelData.icon
                    size: 22
                    color: Theme.accent
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: entry.modelData.title
                    color: Theme.headlineText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: entry.modelData.subtitle
                    color: Theme.hintText
                    font.pixelSize: 11
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }
    }
}
