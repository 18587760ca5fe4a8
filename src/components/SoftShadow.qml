import QtQuick

// A blurred shadow behind a rounded rectangle. Place it as a sibling before the
// shape and anchor it to the shape: `SoftShadow { target: card; ... }`.
BorderImage {
    id: shadow

    property Item target
    property real radius: 0
    property int blur: 16
    property real offsetY: 0
    property color shadowColor: "#29000000"

    function hex(c) {
        const part = v => ("0" + Math.round(v * 255).toString(16)).slice(-2)
        return part(c.a) + part(c.r) + part(c.g) + part(c.b)
    }

    readonly property int edge: Math.round(radius) + blur

    x: target ? target.x - blur : 0
    y: target ? target.y - blur + offsetY : 0
    width: target ? target.width + 2 * blur : 0
    height: target ? target.height + 2 * blur : 0
    visible: target ? target.visible && target.opacity > 0 : false
    source: "image://shadow/" + blur + "/" + Math.round(radius) + "/" + hex(shadowColor)
    border { left: edge; right: edge; top: edge; bottom: edge }
    cache: true
    Accessible.ignored: true
}
