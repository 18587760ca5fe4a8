import QtQuick
import QtQuick.Layouts
import Veyra

// A secondary action: white, thin border, coloured label.
FocusScope {
    id: button

    property string label
    property string icon
    property color color: Theme.accent
    property color iconColor: color
    property bool expand: false
    property real horizontalPadding: 18
    property real verticalPadding: 10
    property bool actionable: true
    signal tapped()

    implicitWidth: content.implicitWidth + 2 * horizontalPadding
    Layout.fillWidth: expand
    implicitHeight: content.implicitHeight + 2 * verticalPadding
    activeFocusOnTab: actionable
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()

    function activate() {
        if (actionable)
            tapped()
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: height / 2
        color: Theme.card
        border.width: button.activeFocus ? 2 : 1.2
        border.color: button.activeFocus ? Theme.primary : Theme.dark ? Theme.outline : Theme.divider
        clip: true

        Row {
            id: content
            anchors.centerIn: parent
            spacing: Theme.spaceS
            Icon {
                visible: button.icon !== ""
                glyph: button.icon
                size: 18
                color: button.iconColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: button.label
                color: button.color
                font.pixelSize: 16
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        PressRipple {
            area: mouse
            clipRadius: frame.radius
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: button.actionable
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            button.forceActiveFocus()
            button.activate()
        }
    }
}
