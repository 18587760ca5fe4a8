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
    ProxyFailureNotice { id: failureNotice }
    Connections {
        target: screen.appState
        function onProxyFailed(message) { failureNotice.show(message) }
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
            spacing: Theme.spaceL

            DashboardHeader {
                Layout.fillWidth: true
                connected: screen.appState.connected
                hasNode: selectedNode.present
                nodeName: selectedNode.name
                nodeRegion: selectedNode.region
                latencyMs: selectedNode.latencyMs
                uplinkBytes: screen.appState.uplinkBytes
                downlinkBytes: screen.appState.downlinkBytes
                errorText: screen.proxyError === "" ? "" : failureNotice.summary(screen.proxyError)
                reconnectText: screen.appState.reconnectStatusText
            }

            NetworkHeldNotice {
                Layout.fillWidth: true
                visible: screen.appState.networkHeld
            }
            LeftoverHeldNotice { Layout.fillWidth: true }
            AutoConnectNote { Layout.fillWidth: true }

            SpeedChartPanel {
                Layout.fillWidth: true
                visible: screen.appState.connected
                appState: screen.appState
            }

            // The world map of the nodes.
            DesktopPanel {
                objectName: "mapPanel"
                Layout.fillWidth: true
                Layout.preferredHeight: DashboardLayout.mapHeight(screen.height)
                // The map card rounds its corners at 24 by painting them in its
                // backdrop: inset so that those corners fall inside the panel's
                // 16-radius curve and border, painted in the panel's own colour.
                padding: Theme.spaceS

                LeafletMapCard {
                    objectName: "mapCard"
                    anchors.fill: parent
                    backdrop: Theme.card
                    fixedHeight: DashboardLayout.mapHeight(screen.height) - 12
                }
            }

            GridLayout {
                Layout.fillWidth: true
                columns: screen.sideBySide ? 2 : 1
                columnSpacing: Theme.spaceL
                rowSpacing: Theme.spaceL

                ProxyControlPanel {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: !screen.sideBySide
                    Layout.preferredWidth: screen.sideBySide ? 320 : -1
                    connected: screen.appState.connected
                    networkHeld: screen.appState.networkHeld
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
