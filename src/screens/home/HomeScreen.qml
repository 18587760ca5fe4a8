import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The compact layout's first page: status, the node map, the chosen node,
// start and stop, the running time and the proxy mode. Every part reads the
// state through its own selector, so the once-a-second ticker only touches
// the status line and the running-time card.
FocusScope {
    id: screen

    objectName: "homeScreen"

    // Switches the shell to the nodes page.
    signal openNodes()

    readonly property AppState appState: AppScope.state

    NodeSelectSelector { id: nodeSelect; objectName: "nodeSelectSelector" }
    RuntimeSelector { id: runtime; objectName: "runtimeSelector" }
    ProxyModeSelector { id: proxyMode; objectName: "proxyModeSelector" }
    HomeRefreshController { id: refresher; objectName: "homeRefresh" }
    // A core that stops on its own is told here too, with 重新连接 when offered;
    // a start from this screen tells its own failure once it is over.
    ProxyFailureNotice { id: failureNotice }
    Connections {
        target: screen.appState
        function onProxyFailed(message) {
            if (!connectControls.controller.starting)
                failureNotice.show(message)
        }
    }

    // The map gives up height first, so that the rest fits above the action row
    // without scrolling where it can.
    readonly property real restHeight: header.implicitHeight + nodeCard.implicitHeight + runtimeArea.height
        + modePill.implicitHeight + (heldNotice.visible ? heldNotice.implicitHeight + 12 : 0)
        + (autoConnectNote.visible ? autoConnectNote.implicitHeight + 12 : 0)
        + (speedLine.visible ? speedLine.implicitHeight + 12 : 0) + 20 + 20 + 16 + 8 + 16

    Flickable {
        id: flick
        objectName: "homeFlick"
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: actionRow.top }
        contentWidth: width
        contentHeight: column.implicitHeight + 8 + 16
        clip: true
        // Always pullable, also when the content is short (or, the map
        // having given up height, exactly as tall as the view).
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.FollowBoundsBehavior
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: {
            if (contentY < -72)
                refresher.refresh()
        }

        LoadingIndicator {
            objectName: "homePullIndicator"
            visible: refresher.refreshing || flick.contentY < -16
            x: (flick.width - width) / 2
            y: Math.min(-width - 8, flick.contentY / 2 - width / 2) + (refresher.refreshing ? 64 : 0)
            color: Theme.primary
            strokeWidth: 2.5
        }

        ColumnLayout {
            id: column
            x: 18
            y: 8
            width: flick.width - 36
            spacing: 0

            HomeHeader {
                id: header
                Layout.fillWidth: true
            }

            LeafletMapCard {
                objectName: "homeMapCard"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spaceL
                Layout.preferredHeight: Math.max(140, Math.min(implicitHeight, flick.height - screen.restHeight))
                backdrop: Theme.backgroundMiddle
            }

            AsyncView {
                id: nodeCard
                objectName: "homeNodeCard"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spaceL
                Layout.preferredHeight: implicitHeight
                hasValue: nodeSelect.hasValue
                hasError: nodeSelect.hasError
                errorText: nodeSelect.errorText
                isEmpty: nodeSelect.isEmpty
                emptyText: "暂无可用节点"
                minHeight: 84
                onRetry: screen.appState.refreshNodes()
                content: NodeSelectCard {
                    objectName: "nodeSelectCard"
                    hasNode: nodeSelect.hasNode
                    nodeName: nodeSelect.nodeName
                    iso: nodeSelect.nodeIso
                    loadText: nodeSelect.loadText
                    latencyMs: nodeSelect.latencyMs
                    onTapped: screen.openNodes()
                }
            }

            NetworkHeldNotice {
                id: heldNotice
                Layout.fillWidth: true
                Layout.topMargin: Theme.spaceM
                visible: AppScope.state !== null && AppScope.state.networkHeld
            }

            LeftoverHeldNotice {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spaceM
            }

            AutoConnectNote {
                id: autoConnectNote
                Layout.fillWidth: true
                Layout.topMargin: Theme.spaceM
            }

            // Grows from the top and fades in while connected, shrinks away after.
            Item {
                id: runtimeArea
                objectName: "runtimeArea"
                Layout.fillWidth: true
                Layout.preferredHeight: height
                readonly property real fullHeight: runtimeCard.implicitHeight + 16
                height: runtime.connected ? fullHeight : 0
                opacity: runtime.connected ? 1 : 0
                visible: height > 0
                // Clipped only while it grows or shrinks: at rest the card's shadow shows.
                clip: height < fullHeight
                Behavior on height {
                    NumberAnimation {
                        duration: 180
                        easing.type: runtime.connected ? Easing.OutCubic : Easing.InCubic
                    }
                }
                Behavior on opacity {
                    NumberAnimation {
                        duration: 180
                        easing.type: runtime.connected ? Easing.OutCubic : Easing.InCubic
                    }
                }

                ProxyRuntimeCard {
                    id: runtimeCard
                    objectName: "proxyRuntimeCard"
                    y: 16
                    width: parent.width
                    height: implicitHeight
                    durationText: runtime.durationText
                    connections: 0
                    trafficText: runtime.trafficText
                }
            }

            SpeedLine {
                id: speedLine
                objectName: "homeSpeedLine"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spaceM
                visible: runtime.connected
                uploadText: screen.appState ? screen.appState.uploadSpeedText : ""
                downloadText: screen.appState ? screen.appState.downloadSpeedText : ""
            }

            ProxyModePill {
                id: modePill
                objectName: "proxyModePill"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spaceL
                mode: proxyMode.proxyMode
                onTapped: modeSheet.openWith(proxyMode.proxyMode)
            }
        }
    }

    // Start and stop stay in view above the tabs, whatever scrolls above them.
    Item {
        id: actionRow
        objectName: "homeActionRow"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: connectControls.implicitHeight + 24

        ConnectControls {
            id: connectControls
            anchors { left: parent.left; right: parent.right; leftMargin: 18; rightMargin: 18; verticalCenter: parent.verticalCenter }
        }
    }

    ProxyModeSheet {
        id: modeSheet
        objectName: "proxyModeSheet"
        onChosen: mode => screen.appState.setProxyMode(mode)
    }
}
