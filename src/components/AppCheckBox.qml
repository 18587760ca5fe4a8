import QtQuick
import QtQuick.Controls
import Veyra

// A check box drawn by the theme: a rounded square filled in the primary
// colour when checked, the label in the body text colour.
CheckBox {
    id: box

    font.pixelSize: 14
    spacing: Theme.spaceM
    Accessible.name: text

    background: null
    indicator: Rectangle {
        x: box.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 20
        implicitHeight: 20
        radius: 6
        color: box.checked ? Theme.primary : Theme.card
        border.width: box.visualFocus ? 2 : box.checked ? 0 : 1.5
        border.color: box.visualFocus ? Theme.accent : Theme.idleMark
        opacity: box.enabled ? 1 : 0.5
        Behavior on color { ColorAnimation { duration: 150 } }

        Icon {
            anchors.centerIn: parent
            visible: box.checked
            glyph: Icons.check
            size: 16
            color: Theme.onPrimary
        }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: box.indicator.width + box.spacing
        text: box.text
        font: box.font
        color: Theme.bodyText
        opacity: box.enabled ? 1 : 0.5
        verticalAlignment: Text.AlignVCenter
    }
}
