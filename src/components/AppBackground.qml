import QtQuick
import Veyra

// The page background: the palette's three-colour gradient, top to bottom.
Rectangle {
    gradient: Gradient {
        GradientStop { position: 0.0; color: Theme.backgroundTop }
        GradientStop { position: 0.5; color: Theme.backgroundMiddle }
        GradientStop { position: 1.0; color: Theme.backgroundBottom }
    }
}
