import QtQuick
import QtQuick.Controls
import Veyra

// The shell's navigation column: brand, the destinations and the proxy status.
Rectangle {
    id: sidebar

    objectName: "sidebar"

    property bool compact: false
    property var destinations: []
    property int selectedIndex: 0
    signal selected(int index)

    width: compact ? 82 : 216
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.panelTop }
        GradientStop { position: 1; color: Theme.panelBottom }
    }

    Item {
        id: brand
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 68

        BrandIcon {
            visible: sidebar.compact
            anchors.centerIn: parent
            size: 38
            radius: 10
            shadow: true
        }
        Row {
            visible: !sidebar.compact
            anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
            spacing: Theme.spaceM
            BrandIcon {
                size: 28
                radius: 8
                shadow: false
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: "VeyraVPN"
                color: Theme.headlineText
                font.pixelSize: 17
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    ListView {
        id: items
        anchors { left: parent.left; right: parent.right; top: brand.bottom; bottom: status.top; bottomMargin: 12 }
        anchors.leftMargin: sidebar.compact ? 10 : 12
        anchors.rightMargin: sidebar.compact ? 10 : Theme.spaceM
        clip: true
        spacing: Theme.spaceXs
        boundsBehavior: Flickable.StopAtBounds
        model: sidebar.destinations
        keyNavigationEnabled: false
        Accessible.role: Accessible.List
        Accessible.name: "导航"
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: SidebarItem {
            required property var modelData
            required property int index
            width: ListView.view.width
            compact: sidebar.compact
            selected: index === sidebar.selectedIndex
            destination: modelData
            onTap: sidebar.selected(index)
        }
    }

    Loader {
        id: status
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors.margins: sidebar.compact ? 10 : 12
        sourceComponent: sidebar.compact ? compactStatus : sidebarStatus
    }
    Component { id: compactStatus; CompactStatus {} }
    Component { id: sidebarStatus; SidebarStatus {} }
}
