import QtQuick
import QtQuick.Layouts
import Veyra

// A banner in the primary gradient: a title and a softer line below it.
Rectangle {
    id: header

    property string title
    property string subtitle

    implicitHeight: column.implicitHeight + 40
    radius: Theme.radiusCard
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Theme.primary }
        GradientStop { position: 1; color: Theme.primaryDeep }
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: title + "，" + subtitle

    ColumnLayout {
        id: column
        x: 22
        y: 20
        width: parent.width - 44
        spacing: Theme.spaceS
        Text {
            textFormat: Text.PlainText
            text: header.title
            font.pixelSize: 20
            font.weight: Font.Bold
            color: AccountIcons.onPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            textFormat: Text.PlainText
            text: header.subtitle
            font.pixelSize: 13
            color: Qt.rgba(AccountIcons.onPrimary.r, AccountIcons.onPrimary.g, AccountIcons.onPrimary.b, 0.7)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
