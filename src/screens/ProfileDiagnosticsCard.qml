import QtQuick
import QtQuick.Layouts
import Veyra

// "复制诊断信息": the report support asks for first, secrets removed.
SectionCard {
    id: card

    readonly property string bugGlyph: "\ue868"

    padding: Theme.spaceL
    implicitHeight: body.implicitHeight + 36
    accessibleName: "诊断信息"

    DiagnosticsController {
        id: diagnostics
        objectName: "diagnosticsController"
    }

    ColumnLayout {
        id: body
        width: parent.width
        spacing: Theme.spaceM
        RowLayout {
            spacing: Theme.spaceM
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 11
                color: Theme.primaryTint
                Icon { anchors.centerIn: parent; glyph: card.bugGlyph; size: 20; color: Theme.accent }
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    text: "诊断信息"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.headlineText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    text: "复制版本、核心与连接状态和最近的错误，供客服排查；令牌、密码、邮箱与节点密钥均已去除"
                    font.pixelSize: 12
                    color: AccountIcons.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        OutlineButton {
            objectName: "copyDiagnosticsButton"
            label: diagnostics.busy ? "正在收集..." : "复制诊断信息"
            icon: AccountIcons.copy
            expand: true
            actionable: !diagnostics.busy
            onTapped: diagnostics.copy()
        }
    }
}
