import QtQuick
import QtQuick.Controls.Material.impl as MaterialImpl

// The ink ripple shown where a custom control is pressed, clipped by the owner.
MaterialImpl.Ripple {
    property MouseArea area

    anchors.fill: parent
    clipRadius: 0
    pressed: area ? area.pressed : false
    anchor: area
    active: area ? (area.pressed || area.containsMouse && false) : false
    color: "#1F000000"
}
