import QtQuick
import QtQuick.Layouts
import Veyra

// One selectable row of the node list. The selected row becomes a tinted card.
FocusScope {
    id: tile

    property string iso: "XX"
    property string name
    property string loadText
    property int latencyMs: -1
    property bool selected: false
    property bool showDivider: false
    signal tapped()

    implicitWidth: 320
    implicitHeight: row.implicitHeight + 28 + (divider.visible ? 1 : 0)
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: name + "，" + loadText + "，延迟 " + NodeDisplay.latencyLabel(latencyMs)
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onSpacePressed: tapped()

    SoftShadow {
        target: card
        visible: tile.selected
        radius: card.radius
        blur: 20
        offsetY: 8
        shadowColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
    }
    Rectangle {
        id: card
        width: parent.width
        height: row.implicitHeight + 28
        radius: 24
        color: tile.selected ? Theme.card : (tile.activeFocus ? Theme.mutedSurface : "transparent")
        border.width: tile.selected ? Theme.selectedEdgeWidth : 0
        border.color: Theme.selectedEdge
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: tile.selected ? Theme.selectedFill : "transparent"
        }
    }
    RowLayout {
        id: row
        x: 12
        y: 14
        width: parent.width - 24
        spacing: Theme.spaceM

        CountryFlag { iso: tile.iso; implicitWidth: 40; implicitHeight: 40 }
        ColumnLayout {
            spacing: Theme.spaceS
            Layout.fillWidth: true
            Text {
                textFormat: Text.PlainText
                text: tile.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.headlineText
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: Theme.spaceS
                StatusBadge { loadText: tile.loadText }
                LatencyBars { latencyMs: tile.latencyMs; barHeight: 14 }
                Text {
                    textFormat: Text.PlainText
                    text: NodeDisplay.latencyLabel(tile.latencyMs)
                    color: Theme.latencyTextColor(tile.latencyMs, Theme.dark)
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }
        Icon {
            glyph: tile.selected ? "\ue86c" : "\ue836" // check_circle / radio_button_unchecked
            size: tile.selected ? 24 : 22
            color: tile.selected ? Theme.primary : Theme.idleMark
            Layout.leftMargin: -2 // a 10 gap after the 12 spacing of the row
        }
    }
    Rectangle {
        id: divider
        visible: tile.showDivider && !tile.selected
        anchors.left: parent.left
        anchors.leftMargin: 66
        anchors.right: parent.right
        y: card.height
        height: 1
        color: Theme.divider
    }
    MouseArea {
        anchors.fill: card
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            tile.forceActiveFocus()
            tile.tapped()
        }
    }
}
