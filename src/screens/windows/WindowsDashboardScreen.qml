import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The desktop dashboard: status and figures, the map, proxy control and the
// node selector. It keeps only its search text and region filter.
FocusScope {
    id: screen

    objectName: "windowsDashboard"

    readonly property AppState appState: AppScope.state
    readonly property bool sideBySide: DashboardLayout.controlsSideBySide(width)

    NodeListModel { id: allNodes; state: screen.appState }
    VisibleNodesModel { id: visibleNodes; objectName: "visibleNodes"; sourceModel: allNodes }
    SelectedNodeSelector { id: selectedNode; state: screen.appState }

    // A failed start (or a core that stopped on its own) is never silent,
    // however often the same failure repeats.
    readonly property string proxyError: appState.proxyError
    Connections {
        target: screen.appState
        function onProxyFailed(message) { MessageBar.show(message) }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: flick.width - 48
            spacing: 16

            DashboardHeader {
                Layout.fillWidth: true
                connected: screen.appState.connected
                hasNode: selectedNode.present
                nodeName: selectedNode.name
                nodeRegion: selectedNode.region
                latencyMs: selectedNode.latencyMs
                uplinkBytes: screen.appState.uplinkBytes
                downlinkBytes: screen.appState.downlinkBytes
                errorText: screen.proxyError
            }

            // Where the world map of the nodes goes.
            DesktopPanel {
                objectName: "mapPanel"
                Layout.fillWidth: true
                Layout.preferredHeight: DashboardLayout.mapHeight(screen.height)
                padding: 0

                Item {
                    anchors.fill: parent
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 1
                        radius: 15
                        gradient: Gradient {
                            GradientStop { position: 0; color: Theme.primaryTint }
                            GradientStop { position: 1; color: "white" }
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            objectName: "mapTitle"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: selectedNode.present ? selectedNode.name : "未选择节点"
                            color: Theme.headlineText
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "节点地图即将上线"
                            color: Theme.hintText
                            font.pixelSize: 12
                        }
                    }
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: screen.sideBySide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 16

                ProxyControlPanel {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: !screen.sideBySide
                    Layout.preferredWidth: screen.sideBySide ? 320 : -1
                    connected: screen.appState.connected
                    proxyMode: screen.appState.proxyMode
                    durationText: screen.appState.proxyDurationDisplay
                    trafficText: screen.appState.proxyTrafficDisplay
                    hasNode: screen.appState.hasSelectedNode
                    onModeChosen: mode => screen.appState.setProxyMode(mode)
                    onStart: screen.appState.requestConnected(true)
                    onStop: screen.appState.requestConnected(false)
                }
                NodeSelectorPanel {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    nodes: visibleNodes
                    onSearchEdited: text => visibleNodes.query = text
                    onRegionChosen: region => visibleNodes.region = region
                    onSelect: nodeId => screen.appState.selectNode(nodeId)
                    onRefresh: screen.appState.refreshNodes()
                }
            }
        }
    }
}
