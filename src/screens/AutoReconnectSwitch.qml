import QtQuick
import QtQuick.Layouts
import Veyra

// "自动重连" on the profile page: a card with a switch. On, a core that stops
// on its own is started again with growing pauses; off (the default), the
// failure offers 重新连接 instead.
SectionCard {
    id: card

    readonly property bool on: AppScope.state ? AppScope.state.autoReconnect : false

    padding: 18
    implicitHeight: row.implicitHeight + 36

    RowLayout {
        id: row
        width: parent.width
        spacing: 12

        Rectangle {
            implicitWidth: 36
            implicitHeight: 36
            radius: 11
            color: Theme.primaryTint
            Icon { anchors.centerIn: parent; glyph: "\ue863"; size: 20; color: Theme.accent }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                text: "自动重连"
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.headlineText
            }
            Text {
                text: "连接意外断开后自动重新连接"
                font.pixelSize: 12
                color: AccountIcons.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        // The switch: a track with a sliding knob.
        Item {
            id: toggle
            objectName: "autoReconnectSwitch"
            implicitWidth: 48
            implicitHeight: 28
            activeFocusOnTab: true
            Accessible.role: Accessible.CheckBox
            Accessible.name: "自动重连"
            Accessible.checkable: true
            Accessible.checked: card.on
            Accessible.onPressAction: flip()
            Accessible.onToggleAction: flip()
            Keys.onSpacePressed: flip()
            Keys.onReturnPressed: flip()
            Keys.onEnterPressed: flip()

            function flip() {
                AppScope.state.chooseAutoReconnect(!card.on)
            }

            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: card.on ? Theme.primary : Theme.mutedSurface
                border.width: toggle.activeFocus ? 2 : 1
                border.color: toggle.activeFocus ? Theme.accent : card.on ? Theme.primary : Theme.divider
                Behavior on color { ColorAnimation { duration: 150 } }
            }
            Rectangle {
                width: 22
                height: 22
                radius: 11
                y: 3
                x: card.on ? parent.width - width - 3 : 3
                color: "white"
                border.width: 1
                border.color: Theme.divider
                Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: toggle.flip()
            }
        }
    }
}
