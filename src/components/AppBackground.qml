import QtQuick
import Veyra

// The page background: the palette's three-colour gradient, top to bottom;
// `plain`, nothing of its own (a page that lies on the content area's fill).
Rectangle {
    id: background

    property bool plain: false

    color: "transparent"

    // Shown or hidden as a whole: a gradient switched by a binding is not drawn.
    Rectangle {
        anchors.fill: parent
        z: -1
        visible: !background.plain
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.backgroundTop }
            GradientStop { position: 0.5; color: Theme.backgroundMiddle }
            GradientStop { position: 1.0; color: Theme.backgroundBottom }
        }
    }
}
