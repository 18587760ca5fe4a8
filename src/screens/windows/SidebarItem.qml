import QtQuick
import Veyra

// One destination of the sidebar: icon and label, or the icon alone when compact.
Rectangle {
    id: item

    property bool compact: false
    property bool selected: false
    property var destination: ({})
    signal tap()

    readonly property color foreground: selected ? Theme.selectedText : Theme.dark ? Theme.bodyText : "#5F6368"

    height: 46
    radius: Theme.radiusControl
    color: selected ? Theme.selectedFill : "transparent"
    border.width: selected ? Theme.selectedEdgeWidth : 0
    border.color: Theme.selectedEdge
    Behavior on color { ColorAnimation { duration: 200 } }

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: destination.label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tap()
    Keys.onReturnPressed: tap()
    Keys.onEnterPressed: tap()
    Keys.onSpacePressed: tap()

    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.horizontalCenter: item.compact ? parent.horizontalCenter : undefined
        anchors.left: item.compact ? undefined : parent.left
        anchors.leftMargin: Theme.spaceM
        spacing: Theme.spaceM

        Icon {
            glyph: item.selected ? item.destination.selectedIcon : item.destination.icon
            size: 22
            color: item.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            visible: !item.compact
            text: item.destination.label
            color: item.foreground
            font.pixelSize: 14
            font.weight: item.selected ? Font.Bold : Font.Normal
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: "transparent"
        border.width: item.activeFocus ? 2 : 0
        border.color: Theme.primary
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: item.tap()
    }
}
