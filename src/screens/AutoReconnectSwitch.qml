import QtQuick
import QtQuick.Layouts
import Veyra

// "自动重连" on the profile page: a card with a switch. On, a core that stops
// on its own is started again with growing pauses; off (the default), the
// failure offers 重新连接 instead.
SectionCard {
    id: card

    readonly property bool on: AppScope.state ? AppScope.state.autoReconnect : false

    padding: Theme.spaceL
    implicitHeight: row.implicitHeight + 36

    RowLayout {
        id: row
        width: parent.width
        spacing: Theme.spaceM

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

        ToggleSwitch {
            objectName: "autoReconnectSwitch"
            checked: card.on
            accessibleName: "自动重连"
            onToggled: AppScope.state.chooseAutoReconnect(!card.on)
        }
    }
}
