import QtQuick
import QtQuick.Controls
import Veyra

// A tooltip that shows its text as text: the stock one renders markup, and
// tooltips here carry outside text too (a failure naming a panel's host).
ToolTip {
    id: tip

    delay: 400
    padding: Theme.spaceS
    contentItem: Text {
        textFormat: Text.PlainText
        text: tip.text
        color: "white"
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: Theme.radiusSmall
        color: Theme.messageBarBackground
    }
}
