import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The frame of every sub-screen: a top bar with the title (and a back button
// when pushed as a route) over a scrolling column of content.
AppBackground {
    id: scaffold

    property string title
    property bool embedded: false
    default property alias children: column.data

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            Layout.leftMargin: scaffold.embedded ? 18 : 4
            spacing: 4

            ToolButton {
                id: back
                visible: !scaffold.embedded
                text: Icons.arrowBack
                font.family: AppFonts.icons
                font.pixelSize: 20
                Accessible.name: "返回"
                ToolTip.visible: hovered
                ToolTip.text: "返回"
                onClicked: Router.pop()
            }
            Text {
                text: scaffold.title
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.headlineText
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: column.implicitHeight + 8 + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                x: 18
                y: 8
                width: flick.width - 36
                spacing: 16
            }
        }
    }
}
