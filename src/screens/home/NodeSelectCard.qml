import QtQuick
import QtQuick.Layouts
import Veyra

// The chosen node; a tap leads to the nodes page.
SectionCard {
    id: card

    property bool hasNode: false
    property string nodeName
    property string iso: "XX"
    property string loadText
    property int latencyMs: -1

    actionable: true
    accessibleName: "选择节点，" + (hasNode ? "当前节点：" + nodeName : "未选择")
    padding: Theme.spaceL

    ColumnLayout {
        width: parent.width
        spacing: Theme.spaceM

        Text {
            text: "选择节点"
            color: Theme.headlineText
            font.pixelSize: 16
            font.weight: Font.Bold
            Accessible.ignored: true
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM
            CountryFlag {
                iso: card.hasNode ? card.iso : "XX"
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceS
                Text {
                    textFormat: Text.PlainText
                    objectName: "nodeCardName"
                    Layout.fillWidth: true
                    text: card.hasNode ? "当前节点：" + card.nodeName : "未选择"
                    color: Theme.headlineText
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    visible: card.hasNode
                    spacing: Theme.spaceS
                    StatusBadge {
                        loadText: card.loadText
                    }
                    LatencyBars {
                        latencyMs: card.latencyMs
                        barHeight: 12
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "nodeCardLatency"
                        text: NodeDisplay.latencyLabel(card.latencyMs)
                        color: Theme.latencyTextColor(card.latencyMs, Theme.dark)
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "延迟 " + text
                    }
                }
            }
            Icon {
                glyph: HomeIcons.chevronRight
                size: 22
                color: Theme.hintText
            }
        }
        // The card ends with a little room below the node line.
        Item { Layout.preferredHeight: 0 }
    }
}
