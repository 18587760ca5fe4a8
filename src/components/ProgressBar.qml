import QtQuick
import Veyra

// A rounded bar: muted track, primary-gradient fill of `value` (0…1).
Rectangle {
    id: bar

    property real value: 0

    implicitHeight: 8
    radius: 8
    color: Theme.mutedSurface
    clip: true
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(Math.max(0, Math.min(1, value)) * 100) + "%"

    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, bar.value))
        height: parent.height
        radius: 8
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.primary }
            GradientStop { position: 1; color: Theme.primaryDeep }
        }
    }
}
