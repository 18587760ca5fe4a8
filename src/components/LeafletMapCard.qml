import QtQuick
import Veyra

// The world map of the nodes: a pannable, zoomable map with the current node
// at the top left, its latency at the top right and a button that brings the
// view back. It reads the application state itself (through a selector that
// ignores the once-a-second ticker), so any screen can place it.
Item {
    id: card

    // The card's height; negative: from the window's height.
    property real fixedHeight: -1
    // The colour behind the card, which its rounded corners show.
    property color backdrop: Theme.surface
    readonly property alias mapView: mapView
    readonly property alias cardState: cardState

    readonly property color pillColor: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.92)
    readonly property color seaColor: Theme.dark ? Theme.contentBackground : "#F7F9FB"

    implicitHeight: cardState.mapHeight(Window.height, fixedHeight)

    MapSnapshotSelector { id: snapshot }

    LeafletMapCardState {
        id: cardState
        objectName: "mapCardState"
        map: mapView
    }

    // The map fills the card; it is drawn in textures of its own, so the pills
    // and the button above it never repaint it.
    Rectangle {
        anchors.fill: parent
        color: card.seaColor
        visible: !cardState.geoReady

        LoadingIndicator {
            anchors.centerIn: parent
            width: 24
            height: 24
            color: Theme.primary
        }
    }

    LeafletMapView {
        id: mapView
        objectName: "leafletMap"
        anchors.fill: parent
        // Its cached layers reach past the view by a margin; nothing of them shows outside.
        clip: true
        visible: cardState.geoReady
        minZoom: 1
        maxZoom: 6
        Accessible.role: Accessible.Graphic
        Accessible.name: "节点地图"
        Accessible.description: "方向键移动地图，加号和减号缩放"

        LeafletVectorLayer {
            objectName: "leafletLayer"
            anchors.fill: parent
            snapshot: snapshot
            geoReady: cardState.geoReady
            lightweight: cardState.lightweight
            highlightColor: Theme.primary
            darkStyle: Theme.dark
            surfaceColor: Theme.contentBackground
            // The pills, the reset button and the rounded corners lie over
            // the map: no name goes under them.
            keepOut: [
                Qt.rect(currentPill.x, currentPill.y, currentPill.width, currentPill.height),
                Qt.rect(latencyPill.x, latencyPill.y, latencyPill.width, latencyPill.height),
                Qt.rect(resetButton.x, resetButton.y, resetButton.width, resetButton.height),
                Qt.rect(0, 0, 24, 24), Qt.rect(width - 24, 0, 24, 24),
                Qt.rect(0, height - 24, 24, 24), Qt.rect(width - 24, height - 24, 24, 24)
            ]
        }
    }

    // Shows where the keyboard is (not after a click).
    Rectangle {
        objectName: "mapFocusRing"
        anchors.fill: parent
        radius: 24
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
        visible: mapView.activeFocus && mapView.keyboardFocus
    }

    Repeater {
        model: [Qt.TopLeftCorner, Qt.TopRightCorner, Qt.BottomLeftCorner, Qt.BottomRightCorner]
        LeafletCornerMask {
            required property int modelData
            corner: modelData
            color: card.backdrop
            width: 24
            height: 24
            x: modelData === Qt.TopLeftCorner || modelData === Qt.BottomLeftCorner ? 0 : card.width - width
            y: modelData === Qt.TopLeftCorner || modelData === Qt.TopRightCorner ? 0 : card.height - height
        }
    }

    component Pill: Item {
        id: pill
        default property alias content: row.data
        implicitWidth: row.implicitWidth + 24
        implicitHeight: row.implicitHeight + 16

        SoftShadow {
            target: pillBox
            radius: pillBox.radius
            blur: 8
            offsetY: 2
            shadowColor: "#12000000"
        }
        Rectangle {
            id: pillBox
            anchors.fill: parent
            radius: 18
            color: card.pillColor
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: Theme.spaceS
        }
    }

    Pill {
        id: currentPill
        x: 14
        y: 14
        width: Math.min(implicitWidth, card.width / 2 - 20)
        Accessible.role: Accessible.StaticText
        Accessible.name: "当前节点 " + snapshot.title

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            glyph: "\ue0c8"
            size: 18
            color: Theme.primary
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                text: "当前节点"
                textFormat: Text.PlainText
                color: Theme.hintText
                font.pixelSize: 11
            }
            Text {
                objectName: "mapTitle"
                width: Math.min(implicitWidth, card.width / 2 - 70)
                text: snapshot.title
                textFormat: Text.PlainText
                color: Theme.headlineText
                font.pixelSize: 13
                font.weight: Font.Bold
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Pill {
        id: latencyPill
        anchors.right: parent.right
        anchors.rightMargin: Theme.spaceM
        y: 14
        Accessible.role: Accessible.StaticText
        Accessible.name: "延迟 " + NodeDisplay.latencyLabel(snapshot.latencyMs)

        LatencyBars {
            anchors.verticalCenter: parent.verticalCenter
            latencyMs: snapshot.latencyMs
            barHeight: 14
        }
        Text {
            objectName: "mapLatency"
            anchors.verticalCenter: parent.verticalCenter
            text: NodeDisplay.latencyLabel(snapshot.latencyMs)
            textFormat: Text.PlainText
            color: Theme.latencyTextColor(snapshot.latencyMs, Theme.dark)
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }

    Item {
        id: resetButton
        objectName: "mapResetButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: Theme.spaceM
        anchors.bottomMargin: Theme.spaceM
        width: 40
        height: 40
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "重置地图视图"
        Accessible.onPressAction: cardState.resetView()
        Keys.onSpacePressed: cardState.resetView()
        Keys.onReturnPressed: cardState.resetView()
        Keys.onEnterPressed: cardState.resetView()

        SoftShadow {
            target: resetBox
            radius: resetBox.radius
            blur: 8
            offsetY: 2
            shadowColor: "#1F000000"
        }
        Rectangle {
            id: resetBox
            anchors.fill: parent
            radius: width / 2
            color: card.pillColor
            border.width: resetButton.activeFocus ? 2 : 0
            border.color: Theme.primary
        }
        Icon {
            anchors.centerIn: parent
            glyph: "\ue55c"
            size: 22
            color: Theme.accent
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: cardState.resetView()
        }
    }
}
