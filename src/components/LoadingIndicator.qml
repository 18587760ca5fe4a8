import QtQuick
import QtQuick.Shapes
import Veyra

// The circular progress indicator: 28 × 28, stroke 2.6, in the primary colour.
Item {
    id: indicator

    property color color: Theme.primary
    property real strokeWidth: 2.6

    implicitWidth: 28
    implicitHeight: 28
    Accessible.role: Accessible.Indicator
    Accessible.name: "加载中"

    Shape {
        anchors.fill: parent
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: indicator.visible
        }
        ShapePath {
            strokeColor: indicator.color
            strokeWidth: indicator.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: indicator.width / 2
                centerY: indicator.height / 2
                radiusX: (indicator.width - indicator.strokeWidth) / 2
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 270
            }
        }
    }
}
