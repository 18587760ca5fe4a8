import QtQuick
import Veyra

// "重新连接": shown only while the state offers a reconnect (a core that
// stopped on its own); a small pill with the refresh icon, in the primary colour.
FocusScope {
    id: button

    readonly property bool offered: AppScope.state ? AppScope.state.canReconnect : false

    visible: offered
    implicitWidth: offered ? content.implicitWidth + 24 : 0
    implicitHeight: offered ? content.implicitHeight + 12 : 0
    activeFocusOnTab: offered
    Accessible.role: Accessible.Button
    Accessible.name: "重新连接"
    Accessible.onPressAction: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()

    function activate() {
        if (offered)
            AppScope.state.reconnect()
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: area.pressed ? Qt.darker(Theme.primaryTint, 1.1) : Theme.primaryTint
        border.width: button.activeFocus ? 2 : 1
        border.color: Theme.primary
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: Theme.spaceXs
        Icon {
            glyph: Icons.refresh
            size: 16
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: "重新连接"
            color: Theme.accent
            font.pixelSize: 13
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activate()
    }
}
