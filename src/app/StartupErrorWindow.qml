import QtQuick
import QtQuick.Window

// The window shown when the main view itself cannot be built.
Window {
    title: "VeyraVPN"
    width: 640
    height: 420
    visible: true

    StartupErrorView {
        anchors.fill: parent
    }
}
