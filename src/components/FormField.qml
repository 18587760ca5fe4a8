import QtQuick
import QtQuick.Controls
import Veyra

// A filled text input with a leading icon: muted fill, rounded 18, a primary
// border while focused.
TextField {
    id: field

    property string icon
    property Item trailing: null

    leftPadding: 16 + 22 + 10
    rightPadding: trailing ? 16 + trailing.width : 16
    topPadding: 16
    bottomPadding: 16
    font.pixelSize: 15
    color: Theme.headlineText
    placeholderTextColor: Theme.hintText
    selectByMouse: true
    Accessible.name: placeholderText

    background: Rectangle {
        radius: 18
        color: Theme.mutedSurface
        border.width: field.activeFocus ? 1.6 : 0
        border.color: Theme.primary
        opacity: field.enabled ? 1 : 0.6
    }

    Icon {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        glyph: field.icon
        size: 22
        color: Theme.hintText
    }
}
