import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Veyra

// The frame of every sub-screen: a top bar with the title (and a back button
// when pushed as a route) over a scrolling column of content. A screen that
// sets `refreshLabel` gets a refresh button with that name and pull-to-refresh.
AppBackground {
    id: scaffold

    property string title
    property bool embedded: false
    // In the desktop shell's column (a destination, or a page pushed beside
    // the sidebar) the page lies on the content area's own fill, as the other
    // destinations do; a gradient of its own would show as a band.
    readonly property bool inColumn: embedded || (Window.window !== null && width < Window.width)
    plain: inColumn
    default property alias children: column.data
    property string refreshLabel
    // A refresh is under way: the indicator shows and further pulls wait.
    property bool refreshing: false
    signal refreshRequested()

    readonly property bool refreshable: refreshLabel !== ""
    // The running refresh came from a pull: its indicator stays in view until it ends.
    property bool pulled: false
    onRefreshingChanged: if (!refreshing) pulled = false

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The one page header: the main pages' title (24, bold) after a round back button.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            Layout.leftMargin: scaffold.embedded ? Theme.spaceL : Theme.spaceS
            spacing: Theme.spaceS

            RoundIconButton {
                id: back
                objectName: "scaffoldBackButton"
                visible: !scaffold.embedded
                glyph: Icons.arrowBack
                label: "返回"
                onClicked: Router.pop()
            }
            Text {
                objectName: "scaffoldTitle"
                textFormat: Text.PlainText
                text: scaffold.title
                font.pixelSize: 24
                font.weight: Font.Bold
                color: Theme.headlineText
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            RoundIconButton {
                id: refreshButton
                objectName: "scaffoldRefreshButton"
                visible: scaffold.refreshable
                enabled: !scaffold.refreshing
                Layout.rightMargin: Theme.spaceS
                glyph: CommerceStyle.refresh
                label: scaffold.refreshLabel
                onClicked: scaffold.refreshRequested()
            }
        }

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: column.implicitHeight + 8 + 40
            clip: true
            // Pullable (also when the content is short) where the screen can refresh.
            boundsBehavior: scaffold.refreshable ? Flickable.DragOverBounds : Flickable.StopAtBounds
            boundsMovement: Flickable.FollowBoundsBehavior
            ScrollBar.vertical: ScrollBar {}
            onDragEnded: {
                if (scaffold.refreshable && contentY < -72 && !scaffold.refreshing) {
                    scaffold.refreshRequested()
                    scaffold.pulled = scaffold.refreshing
                }
            }

            LoadingIndicator {
                objectName: "scaffoldPullIndicator"
                visible: scaffold.refreshable && (scaffold.pulled || flick.contentY < -16)
                x: (flick.width - width) / 2
                y: Math.min(-width - 8, flick.contentY / 2 - width / 2) + (scaffold.pulled ? 64 : 0)
                color: Theme.primary
            }

            ColumnLayout {
                id: column
                x: Theme.spaceL
                y: Theme.spaceS
                width: flick.width - 2 * Theme.spaceL
                spacing: Theme.spaceL
            }
        }
    }
}
