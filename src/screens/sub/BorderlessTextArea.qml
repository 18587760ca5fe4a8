import QtQuick
import QtQuick.Controls
import Veyra

// A multi-line input without border or counter, `lines` rows high. TextArea has
// no length limit of its own: text beyond `maximumLength` is cut as it comes in.
TextArea {
    id: area

    property int lines: 4
    property int maximumLength: 1000

    implicitHeight: Math.max(contentHeight, lines * font.pixelSize * 1.45) + topPadding + bottomPadding
    leftPadding: 0
    rightPadding: 0
    topPadding: Theme.spaceM
    bottomPadding: Theme.spaceM
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    font.pixelSize: 15
    color: Theme.headlineText
    placeholderTextColor: Theme.hintText
    selectByMouse: true
    background: null
    Accessible.role: Accessible.EditableText
    Accessible.name: placeholderText
    opacity: enabled ? 1 : 0.6

    onTextChanged: if (length > maximumLength) remove(maximumLength, length)
}
