import QtQuick
import QtQuick.Layouts

// Stands in for a screen that arrives in a later release.
Rectangle {
    id: page

    property string title

    color: "#FAFAFA"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: Theme.spaceS

        Text {
            textFormat: Text.PlainText
            text: page.title
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: "#18181B"
            Layout.alignment: Qt.AlignHCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            text: "即将上线"
            font.pixelSize: 14
            color: Theme.mutedText
            Layout.alignment: Qt.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
