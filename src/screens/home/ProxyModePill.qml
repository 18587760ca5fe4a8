import QtQuick
import Veyra

// The current proxy mode; a press opens the mode sheet.
FocusScope {
    id: pill

    property string mode
    signal tapped()

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: "代理模式：" + mode
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onEnterPressed: tapped()
    Keys.onSpacePressed: tapped()

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: height / 2
        color: Theme.card
        border.width: pill.activeFocus ? 2 : 1
        border.color: pill.activeFocus ? Theme.primary : Theme.divider
        clip: true

        Row {
            id: row
            anchors.centerIn: parent
            spacing: Theme.spaceS
            Icon {
                glyph: HomeIcons.shield
                size: 18
                color: Theme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                objectName: "proxyModeText"
                text: "代理模式：" + pill.mode
                color: Theme.headlineText
                font.pixelSize: 14
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                glyph: HomeIcons.expandMore
                size: 18
                color: Theme.hintText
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
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            pill.forceActiveFocus()
            pill.tapped()
        }
    }
}
