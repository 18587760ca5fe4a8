import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Veyra

// Every node grouped by region: a region filter, sorting by latency, the
// current node, and choosing the node to use. It changes only the selection.
FocusScope {
    id: screen

    objectName: "nodesScreen"

    readonly property AppState appState: AppScope.state
    // Set while a pull-to-refresh waits for the reload.
    property bool pullRefreshing: false

    NodeListModel { id: allNodes; state: screen.appState }
    RegionNodesModel { id: rows; objectName: "regionNodes"; sourceModel: allNodes }
    NodesScreenSelector {
        id: nodes
        objectName: "nodesSelector"
        state: screen.appState
        onValueChanged: if (!loading) screen.pullRefreshing = false
    }

    function refresh() {
        screen.appState.refreshNodes()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 8 + (screen.Window.width >= 720 ? 24 : 100)
        clip: true
        // Always pullable, also when the content is short.
        boundsBehavior: Flickable.DragOverBounds
        boundsMovement: Flickable.FollowBoundsBehavior
        ScrollBar.vertical: ScrollBar {}
        onDragEnded: {
            if (contentY < -72 && !screen.pullRefreshing) {
                screen.pullRefreshing = true
                screen.refresh()
            }
        }

        LoadingIndicator {
            objectName: "pullIndicator"
            visible: screen.pullRefreshing || flick.contentY < -16
            x: (flick.width - width) / 2
            y: Math.min(-width - 8, flick.contentY / 2 - width / 2) + (screen.pullRefreshing ? 64 : 0)
            color: Theme.primary
        }

        ColumnLayout {
            id: column
            x: 18
            y: 8
            width: flick.width - 36
            spacing: Theme.spaceL

            PageHeader {
                Layout.fillWidth: true
                title: "节点"
                subtitle: "按延迟与地区选择最适合的节点"
                RoundIconButton {
                    id: refreshButton
                    objectName: "refreshNodesButton"
                    implicitWidth: 44
                    implicitHeight: 44
                    glyph: CommerceStyle.refresh
                    label: "刷新节点"
                    onClicked: screen.refresh()
                }
            }

            AsyncView {
                id: loader
                objectName: "nodesAsyncView"
                Layout.fillWidth: true
                hasValue: nodes.hasValue
                hasError: nodes.hasError
                errorText: nodes.errorText
                isEmpty: nodes.hasValue ? nodes.isEmpty : null
                emptyText: "暂无可用节点"
                minHeight: 220
                onRetry: screen.refresh()
                content: Component {
                    ColumnLayout {
                        spacing: Theme.spaceL

                        SectionCard {
                            objectName: "currentNodeCard"
                            Layout.fillWidth: true
                            visible: nodes.hasCurrent
                            padding: Theme.spaceL
                            accessibleName: "当前节点 " + nodes.currentName

                            RowLayout {
                                width: parent.width
                                spacing: Theme.spaceM
                                Rectangle {
                                    implicitWidth: 44
                                    implicitHeight: 44
                                    radius: Theme.radiusControl
                                    color: Theme.primaryTint
                                    Icon {
                                        anchors.centerIn: parent
                                        glyph: CommerceStyle.locationOn
                                        size: 22
                                        color: Theme.primary
                                    }
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: Theme.spaceXs
                                    Text {
                                        text: "当前节点"
                                        color: Theme.hintText
                                        font.pixelSize: 12
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        objectName: "currentNodeName"
                                        text: nodes.currentName
                                        color: Theme.headlineText
                                        font.pixelSize: 16
                                        font.weight: Font.Bold
                                        elide: Text.ElideRight
                                        Layout.fillWidth: true
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: "当前节点 " + text
                                    }
                                    RowLayout {
                                        spacing: Theme.spaceS
                                        StatusBadge { loadText: nodes.currentLoadText }
                                        LatencyBars { latencyMs: nodes.currentLatencyMs; barHeight: 14 }
                                        Text {
                                            textFormat: Text.PlainText
                                            text: NodeDisplay.latencyLabel(nodes.currentLatencyMs)
                                            color: Theme.latencyTextColor(nodes.currentLatencyMs, Theme.dark)
                                            font.pixelSize: 12
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                }
                                StatusBadge {
                                    objectName: "connectionBadge"
                                    label: nodes.connected ? "已连接" : "未连接"
                                    textColor: nodes.connected ? Theme.accent : Theme.faintText
                                }
                            }
                        }

                        SectionCard {
                            objectName: "filterCard"
                            Layout.fillWidth: true
                            padding: Theme.spaceL

                            ColumnLayout {
                                width: parent.width
                                spacing: Theme.spaceM
                                FilterChipRow {
                                    objectName: "regionChips"
                                    Layout.fillWidth: true
                                    labels: rows.regionChips
                                    selectedIndex: rows.regionChips.indexOf(rows.region)
                                    onSelected: index => rows.region = rows.regionChips[index]
                                }
                                Rectangle {
                                    Layout.fillWidth: true
                                    implicitHeight: 1
                                    color: Theme.divider
                                }
                                RowLayout {
                                    spacing: Theme.spaceM
                                    Item {
                                        id: sortToggle
                                        objectName: "sortToggle"
                                        implicitWidth: sortRow.implicitWidth + 8
                                        implicitHeight: sortRow.implicitHeight + 8
                                        activeFocusOnTab: true
                                        Accessible.role: Accessible.CheckBox
                                        Accessible.name: "按延迟排序"
                                        Accessible.checkable: true
                                        Accessible.checked: rows.sortByLatency
                                        Accessible.onPressAction: rows.sortByLatency = !rows.sortByLatency
                                        Keys.onReturnPressed: rows.sortByLatency = !rows.sortByLatency
                                        Keys.onSpacePressed: rows.sortByLatency = !rows.sortByLatency

                                        Rectangle {
                                            anchors.fill: parent
                                            radius: Theme.radiusSmall
                                            color: "transparent"
                                            border.width: sortToggle.activeFocus ? 2 : 0
                                            border.color: Theme.accent
                                        }
                                        Row {
                                            id: sortRow
                                            anchors.centerIn: parent
                                            spacing: Theme.spaceXs
                                            Icon {
                                                glyph: rows.sortByLatency ? CommerceStyle.swapVert : CommerceStyle.sort
                                                size: 18
                                                color: Theme.accent
                                                anchors.verticalCenter: parent.verticalCenter
                                            }
                                            Text {
                                                text: "按延迟排序"
                                                color: Theme.accent
                                                font.pixelSize: 13
                                                font.weight: rows.sortByLatency ? Font.DemiBold : Font.Normal
                                                anchors.verticalCenter: parent.verticalCenter
                                            }
                                        }
                                        MouseArea {
                                            anchors.fill: parent
                                            cursorShape: Qt.PointingHandCursor
                                            onClicked: rows.sortByLatency = !rows.sortByLatency
                                        }
                                    }
                                    Rectangle {
                                        implicitWidth: 1
                                        implicitHeight: 16
                                        color: Theme.divider
                                    }
                                    Row {
                                        spacing: Theme.spaceXs
                                        Icon {
                                            glyph: CommerceStyle.language
                                            size: 18
                                            color: Theme.hintText
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                        Text {
                                            text: "按地区划分"
                                            color: Theme.hintText
                                            font.pixelSize: 13
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                    }
                                }
                            }
                        }

                        SectionCard {
                            objectName: "nodeListCard"
                            Layout.fillWidth: true
                            padding: Theme.spaceM

                            ListView {
                                id: list
                                objectName: "regionNodeList"
                                width: parent.width
                                height: contentHeight
                                interactive: false
                                model: rows
                                Accessible.role: Accessible.List
                                Accessible.name: "节点列表"

                                section.property: "region"
                                section.delegate: Item {
                                    required property string section
                                    width: ListView.view.width
                                    implicitHeight: 40
                                    SectionHeader {
                                        x: 8
                                        anchors.verticalCenter: parent.verticalCenter
                                        title: parent.section
                                    }
                                }

                                delegate: Item {
                                    id: entry
                                    required property string nodeId
                                    required property string name
                                    required property string iso
                                    required property string loadText
                                    required property int latencyMs
                                    required property bool selected

                                    objectName: "regionNodeRow"
                                    width: ListView.view.width
                                    implicitHeight: tile.implicitHeight
                                    // The nodes changed in place keep their row: only these bindings update.
                                    NodeListTile {
                                        id: tile
                                        width: parent.width
                                        name: entry.name
                                        iso: entry.iso
                                        loadText: entry.loadText
                                        latencyMs: entry.latencyMs
                                        selected: entry.selected
                                        showDivider: entry.ListView.nextSection === entry.ListView.section
                                        onTapped: screen.appState.selectNode(entry.nodeId)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
