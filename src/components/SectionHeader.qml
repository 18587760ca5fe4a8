import QtQuick
import Veyra

Row {
    property string title

    spacing: Theme.spaceS
    Accessible.role: Accessible.Heading
    Accessible.name: title

    Rectangle {
        width: 4
        height: 15
        radius: 2
        color: Theme.primary
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        textFormat: Text.PlainText
        text: parent.title
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.bodyText
        anchors.verticalCenter: parent.verticalCenter
    }
}
