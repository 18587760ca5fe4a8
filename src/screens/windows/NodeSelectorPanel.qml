import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// Search, region filter, refresh and the list of visible nodes.
DesktopPanel {
    id: panel

    // A VisibleNodesModel.
    property var nodes
    signal searchEdited(string text)
    signal regionChosen(string region)
    signal select(string nodeId)
    signal refresh()

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spaceM

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM

            Text {
                text: "选择节点"
                color: Theme.headlineText
                font.pixelSize: 16
                font.weight: Font.Bold
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TextField {
                id: search
                objectName: "nodeSearchField"
                Layout.preferredWidth: 220
                implicitHeight: 36
                leftPadding: 34
                placeholderText: "搜索节点名称"
                color: Theme.headlineText
                placeholderTextColor: Theme.faintText
                font.pixelSize: 13
                selectByMouse: true
                Accessible.role: Accessible.EditableText
                Accessible.name: "搜索节点名称"
                onTextChanged: panel.searchEdited(text)
                background: Rectangle {
                    radius: Theme.radiusControl
                    color: Theme.windowBackground
                    border.width: search.activeFocus ? 2 : 1
                    border.color: search.activeFocus ? Theme.primary : Theme.dark ? Theme.outline : "#E1E4E8"
                }
                Icon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: DesktopIcons.search
                    size: 18
                    color: Theme.hintText
                }
            }
            AppComboBox {
                id: regionBox
                objectName: "regionFilter"
                Layout.preferredWidth: Math.max(120, implicitWidth)
                model: panel.nodes ? panel.nodes.regionOptions : []
                currentIndex: panel.nodes ? Math.max(0, panel.nodes.regionOptions.indexOf(panel.nodes.region)) : 0
                Accessible.role: Accessible.ComboBox
                Accessible.name: "地区 " + displayText
                onActivated: index => panel.regionChosen(textAt(index))
            }
            RoundIconButton {
                objectName: "refreshNodesButton"
                implicitWidth: 36
                implicitHeight: 36
                glyph: DesktopIcons.refresh
                iconSize: 20
                label: "刷新节点"
                onClicked: panel.refresh()
            }
        }

        Text {
            id: noNodes
            objectName: "noNodesText"
            visible: !panel.nodes || panel.nodes.count === 0
            text: "暂无可用节点"
            color: Theme.hintText
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
            Layout.topMargin: Theme.spaceXl
            Layout.bottomMargin: Theme.spaceXl
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ListView {
            id: list
            objectName: "nodeList"
            visible: !noNodes.visible
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 292)
            clip: true
            cacheBuffer: 0
            boundsBehavior: Flickable.StopAtBounds
            model: panel.nodes
            reuseItems: true
            Accessible.role: Accessible.List
            Accessible.name: "节点列表"
            ScrollBar.vertical: ScrollBar {}

            delegate: Column {
                id: entry
                required property int index
                required property string nodeId
                required property string name
                required property string iso
                required property string loadText
                required property int latencyMs
                required property bool selected

                objectName: "nodeRow"
                width: ListView.view.width

                Rectangle {
                    visible: entry.index > 0
                    width: parent.width
                    height: 1
                    color: Theme.divider
                }
                DesktopNodeRow {
                    width: parent.width
                    name: entry.name
                    iso: entry.iso
                    loadText: entry.loadText
                    latencyMs: entry.latencyMs
                    selected: entry.selected
                    onTap: panel.select(entry.nodeId)
                }
            }
        }
    }
}
