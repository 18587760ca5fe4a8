import QtQuick
import QtQuick.Layouts
import Veyra

// Equal-width filter chips; the caller owns the selection.
RowLayout {
    id: chips

    property var labels: []
    property int selectedIndex: -1
    signal selected(int index)

    spacing: Theme.spaceS
    Accessible.role: Accessible.PageTabList

    Repeater {
        model: chips.labels
        Rectangle {
            id: chip
            required property int index
            required property string modelData
            readonly property bool current: index === chips.selectedIndex

            Layout.fillWidth: true
            Layout.preferredWidth: 1 // equal shares of the row
            implicitHeight: label.implicitHeight + 18
            radius: height / 2
            color: current ? Theme.selectedFill : Theme.mutedSurface
            activeFocusOnTab: true
            border.width: activeFocus ? 2 : current ? Theme.selectedEdgeWidth : 0
            border.color: activeFocus ? Theme.accent : Theme.selectedEdge
            Accessible.role: Accessible.PageTab
            Accessible.name: modelData
            Accessible.checkable: true
            Accessible.checked: current
            Accessible.onPressAction: chips.selected(index)
            Keys.onReturnPressed: chips.selected(index)
            Keys.onSpacePressed: chips.selected(index)

            Text {
                id: label
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: chip.modelData
                color: chip.current ? Theme.selectedText : Theme.mutedText
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: chips.selected(chip.index)
            }
        }
    }
}
