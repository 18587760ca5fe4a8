import QtQuick
import QtQuick.Layouts
import Veyra

// One profile menu entry: icon tile, title and subtitle, chevron; optional divider.
FocusScope {
    id: row

    property var item: ({})
    property bool showDivider: false
    signal tapped()

    implicitWidth: layout.implicitWidth
    implicitHeight: layout.implicitHeight + 24 + (showDivider ? 1 : 0)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: (item.title || "") + "，" + (item.subtitle || "")
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onSpacePressed: tapped()

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusControl
        color: row.activeFocus ? Theme.primaryTint : "transparent"
    }
    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: Theme.spaceM
        spacing: Theme.spaceM
        Rectangle {
            implicitWidth: 38
            implicitHeight: 38
            radius: Theme.radiusControl
            color: row.item.tint ? Theme[row.item.tint] : "transparent"
            Icon { anchors.centerIn: parent; glyph: row.item.icon || ""; size: 20; color: row.item.iconColor ? Theme[row.item.iconColor] : Theme.headlineText }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text { textFormat: Text.PlainText; text: row.item.title || ""; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.headlineText; elide: Text.ElideRight; Layout.fillWidth: true }
            Text { textFormat: Text.PlainText; text: row.item.subtitle || ""; font.pixelSize: 12; color: Theme.faintText; elide: Text.ElideRight; Layout.fillWidth: true }
        }
        Icon { glyph: Icons.chevronRight; size: 20; color: Theme.idleMark }
    }
    Rectangle {
        visible: row.showDivider
        anchors.left: parent.left
        anchors.leftMargin: 50
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
