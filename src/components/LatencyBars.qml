import QtQuick
import Veyra

// Four bottom-aligned bars; the first n in the latency class colour, the rest faint.
LatencyBarsPainter {
    id: bars

    property int latencyMs: -1 // negative: not measured
    property real barHeight: 14

    filled: NodeDisplay.latencyBars(latencyMs)
    color: Theme.latencyTextColor(latencyMs, Theme.dark)
    height: barHeight
    Accessible.role: Accessible.Indicator
    Accessible.name: "延迟 " + NodeDisplay.latencyLabel(latencyMs)
}
