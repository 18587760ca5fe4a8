import QtQuick
import Veyra

// The page background: the palette's three-colour gradient, top to bottom;
// `plain`, nothing of its own (a page that lies on the content area's fill).
Rectangle {
    property bool plain: false

    color: "transparent"
    gradient: plain ? null : pageGradient

    Gradient {
        id: pageGradient
        GradientStop { position: 0.0; color: Theme.backgroundTop }
        GradientStop { position: 0.5; color: Theme.backgroundMiddle }
        GradientStop { position: 1.0; color: Theme.backgroundBottom }
    }
}
