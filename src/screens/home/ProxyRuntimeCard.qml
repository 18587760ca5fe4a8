import QtQuick
import QtQuick.Layouts
import Veyra

// Running time, connections and traffic of the running proxy.
SectionCard {
    id: card

    property string durationText
    property int connections: 0
    property string trafficText

    padding: Theme.spaceL
    accessibleName: "运行状态"

    RowLayout {
        width: parent.width
        spacing: 0

        RuntimeMetric {
            objectName: "runtimeDuration"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            icon: HomeIcons.timer
            label: "持续时间"
            value: card.durationText
            color: Theme.accent
        }
        MetricDivider {}
        RuntimeMetric {
            objectName: "runtimeConnections"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            icon: HomeIcons.hub
            label: "连接数"
            value: String(card.connections)
            color: Theme.primary
        }
        MetricDivider {}
        RuntimeMetric {
            objectName: "runtimeTraffic"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            icon: HomeIcons.dataUsage
            label: "流量"
            value: card.trafficText
            color: "#B9730A"
        }
    }

    component MetricDivider: Rectangle {
        Layout.preferredWidth: 1
        Layout.preferredHeight: 38
        Layout.leftMargin: Theme.spaceM
        Layout.rightMargin: Theme.spaceM
        color: Theme.divider
        Accessible.ignored: true
    }
}
