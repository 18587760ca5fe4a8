import QtQuick
import QtQuick.Layouts
import Veyra

// One node in the selector: flag, name, load, latency and the selection mark.
Rectangle {
    id: row

    property string name
    property string iso
    property string loadText
    property int latencyMs: -1
    property bool selected: false
    signal tap()

    implicitHeight: 56
    radius: Theme.radiusControl
    color: selected ? Theme.selectedFill : "transparent"
    border.width: activeFocus ? 2 : selected ? Theme.selectedEdgeWidth : 0
    border.color: Theme.selectedEdge
    Behavior on color { ColorAnimation { duration: 200 } }

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: name + " " + loadText + " 延迟 " + NodeDisplay.latencyLabel(latencyMs)
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tap()
    Keys.onReturnPressed: tap()
    Keys.onEnterPressed: tap()
    Keys.onSpacePressed: tap()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spaceM
        anchors.rightMargin: Theme.spaceM
        spacing: Theme.spaceM

        CountryFlag {
            iso: row.iso
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
        }
        Text {
            textFormat: Text.PlainText
            text: row.name
            color: Theme.headlineText
            font.pixelSize: 14
            font.weight: row.selected ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        StatusBadge {
            loadText: row.loadText
        }
        LatencyBars {
            latencyMs: row.latencyMs
            barHeight: 14
        }
        Text {
            textFormat: Text.PlainText
            text: NodeDisplay.latencyLabel(row.latencyMs)
            color: Theme.latencyTextColor(row.latencyMs, Theme.dark)
            font.pixelSize: 13
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: 58
        }
        Icon {
            glyph: row.selected ? DesktopIcons.checkCircle : DesktopIcons.emptyCircle
            size: 20
            color: row.selected ? Theme.primary : Theme.idleMark
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tap()
    }
}
