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
    topPadding: Theme.spaceL
    bottomPadding: Theme.spaceL
    font.pixelSize: 15
    color: Theme.headlineText
    // The hint is drawn below (size 14, the input is 15); the style's own stays hidden.
    placeholderTextColor: "transparent"
    selectByMouse: true
    Accessible.name: placeholderText

    background: Rectangle {
        radius: Theme.radiusField
        color: Theme.mutedSurface
        // Dark: the fill alone barely differs from the card; a hairline shows the field.
        border.width: field.activeFocus ? 1.6 : Theme.dark ? 1 : 0
        border.color: field.activeFocus ? Theme.primary : Theme.outline
        opacity: field.enabled ? 1 : 0.6
    }

    Text {
        textFormat: Text.PlainText
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: field.length === 0 && field.preeditText === ""
        text: field.placeholderText
        font.pixelSize: 14
        color: Theme.hintText
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    Icon {
        anchors.left: parent.left
        anchors.leftMargin: Theme.spaceL
        anchors.verticalCenter: parent.verticalCenter
        glyph: field.icon
        size: 22
        color: Theme.hintText
    }
}
