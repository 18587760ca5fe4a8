import QtQuick
import QtQuick.Layouts
import Veyra

// One ticket in the list: subject, "#id · date", status badge and chevron.
FocusScope {
    id: row

    required property var ticketId
    required property string subject
    required property string caption
    required property int status
    property bool showDivider: false
    signal tapped()

    implicitHeight: layout.implicitHeight + 28 + (showDivider ? 1 : 0)
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: subject + "，" + TicketStatus.label(status)
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onSpacePressed: tapped()

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: row.showDivider ? 1 : 0
        radius: Theme.radiusControl
        // Hover and focus, not a selection: the muted fill, on which the meta line reads.
        color: row.activeFocus || mouse.containsMouse ? Theme.mutedSurface : "transparent"
    }
    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: Theme.spaceM
        spacing: Theme.spaceM
        ColumnLayout {
            spacing: Theme.spaceXs
            Layout.fillWidth: true
            Text {
                objectName: "ticketSubject"
                textFormat: Text.PlainText
                text: row.subject
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.headlineText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                textFormat: Text.PlainText
                text: row.caption
                font.pixelSize: 12
                color: AccountIcons.faintText
                Layout.fillWidth: true
            }
        }
        StatusBadge {
            objectName: "ticketStatus"
            label: TicketStatus.label(row.status)
            textColor: TicketStatus.listColor(row.status, Theme.accent, Theme.dark)
        }
        Icon { glyph: Icons.chevronRight; size: 20; color: AccountIcons.faintText }
    }
    Rectangle {
        visible: row.showDivider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            row.forceActiveFocus()
            row.tapped()
        }
    }
}
