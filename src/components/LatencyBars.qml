import QtQuick
import Veyra

// Four bottom-aligned bars; the first n in the latency class colour, the rest faint.
Row {
    id: bars

    property int latencyMs: -1 // negative: not measured
    property real barHeight: 14
    readonly property int filled: NodeDisplay.latencyBars(latencyMs)
    readonly property color classColor: Theme.latencyTextColor(latencyMs, Theme.dark)

    spacing: 2
    height: barHeight
    Accessible.role: Accessible.Indicator
    Accessible.name: "延迟 " + NodeDisplay.latencyLabel(latencyMs)

    Repeater {
        model: 4
        Rectangle {
            required property int index
            width: 3
            height: (0.45 + 0.18 * index) * bars.barHeight
            anchors.bottom: parent.bottom
            radius: 2
            color: index < bars.filled ? bars.classColor
                                       : Qt.rgba(bars.classColor.r, bars.classColor.g, bars.classColor.b, 0.25)
        }
    }
}
