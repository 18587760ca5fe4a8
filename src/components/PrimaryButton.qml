import QtQuick
import QtQuick.Layouts
import Veyra

// The main action: a pill in the primary gradient with a glow. Without an
// action (`actionable: false`) it looks the same and ignores presses.
FocusScope {
    id: button

    property string label
    property string icon
    property bool actionable: true
    property real verticalPadding: 16
    signal tapped()

    implicitHeight: labelText.implicitHeight + 2 * verticalPadding
    implicitWidth: content.implicitWidth + 48
    Layout.fillWidth: true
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

    SoftShadow {
        target: pill
        radius: pill.radius
        blur: 24
        offsetY: 10
        // Dark: a plain shadow; a glow of a near-white primary glares.
        shadowColor: Theme.dark ? Theme.shadowFar : Theme.glowColor(Theme.primary)
    }
    Rectangle {
        id: pill
        anchors.fill: parent
        radius: height / 2
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.primary }
            GradientStop { position: 1; color: Theme.primaryDeep }
        }
        border.width: button.activeFocus ? 2 : 0
        border.color: Qt.rgba(1, 1, 1, 0.7)

        Row {
            id: content
            anchors.centerIn: parent
            spacing: Theme.spaceS
            Icon {
                visible: button.icon !== ""
                glyph: button.icon
                size: 20
                color: Theme.onPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: labelText
                textFormat: Text.PlainText
                text: button.label
                color: Theme.onPrimary
                font.pixelSize: 16
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        PressRipple {
            area: mouse
            clipRadius: pill.radius
            color: "#33FFFFFF"
            visible: button.actionable
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: button.actionable
        cursorShape: button.actionable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            button.forceActiveFocus()
            button.activate()
        }
    }
}
