import QtQuick
import Veyra

// A pill-shaped label. For a node's load text use `StatusBadge { loadText: … }`,
// which picks the load colours.
Rectangle {
    id: badge

    property string label
    property color textColor: Theme.faintText
    property var fill: undefined // a colour, or undefined for the text colour at 12 %
    property bool outlined: false
    // When set, the badge shows a node load text in the load colours.
    property string loadText

    readonly property string shownLabel: loadText !== "" ? loadText : label
    readonly property color shownColor: loadText !== "" ? Theme.loadTextColor(loadText, Theme.dark) : textColor

    implicitWidth: text.implicitWidth + 18
    implicitHeight: text.implicitHeight + 8
    radius: height / 2
    color: outlined ? "transparent"
           : loadText !== "" ? Theme.loadBgColor(loadText, Theme.dark)
           : fill !== undefined ? fill
           : Qt.rgba(textColor.r, textColor.g, textColor.b, 0.12)
    border.width: outlined ? 1 : 0
    border.color: Qt.rgba(shownColor.r, shownColor.g, shownColor.b, 0.5)
    Accessible.role: Accessible.StaticText
    Accessible.name: shownLabel

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: badge.shownLabel
        color: badge.shownColor
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
}
