import QtQuick
import Veyra

// One glyph of the Material icon font. Decorative: hidden from assistive technology
// unless the owner gives it a name.
Text {
    textFormat: Text.PlainText
    property string glyph
    property real size: 20

    text: glyph
    font.family: AppFonts.icons
    font.pixelSize: Math.round(size)
    color: Theme.headlineText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    Accessible.ignored: true
}
