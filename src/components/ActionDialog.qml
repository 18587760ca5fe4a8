import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// A modal question with two answers. Closing it any other way (Escape, a click
// outside) counts as the dismissing answer.
Popup {
    id: dialog

    property string title
    property string text
    property string dismissLabel: "取消"
    property string confirmLabel: "确定"
    signal confirmed()
    signal dismissed()

    property bool _confirming: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    focus: true
    padding: Theme.spaceXl
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: {
        _confirming = false
        dismissButton.forceActiveFocus()
    }
    onClosed: {
        if (_confirming)
            confirmed()
        else
            dismissed()
    }

    function confirm() {
        _confirming = true
        close()
    }

    Overlay.modal: Rectangle { color: "#66000000" }

    background: Rectangle {
        radius: Theme.radiusCard
        color: Theme.card
        border.width: Theme.dark ? 1 : 0
        border.color: Theme.border
    }

    contentItem: ColumnLayout {
        spacing: Theme.spaceM
        Accessible.role: Accessible.Dialog
        Accessible.name: dialog.title

        Text {
            textFormat: Text.PlainText
            text: dialog.title
            color: Theme.headlineText
            font.pixelSize: 17
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            textFormat: Text.PlainText
            objectName: "dialogText"
            text: dialog.text
            color: Theme.bodyText
            font.pixelSize: 14
            lineHeight: 1.3
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: Theme.spaceS
            spacing: Theme.spaceM

            DialogButton {
                id: dismissButton
                objectName: "dialogDismiss"
                label: dialog.dismissLabel
                onTapped: dialog.close()
                KeyNavigation.right: confirmButton
            }
            DialogButton {
                id: confirmButton
                objectName: "dialogConfirm"
                label: dialog.confirmLabel
                filled: true
                onTapped: dialog.confirm()
            }
        }
    }

    component DialogButton: Rectangle {
        id: button
        property string label
        property bool filled: false
        signal tapped()

        implicitWidth: buttonText.implicitWidth + 36
        implicitHeight: buttonText.implicitHeight + 18
        radius: height / 2
        color: filled ? Theme.primary : "transparent"
        border.width: activeFocus ? 2 : (filled ? 0 : 1)
        border.color: activeFocus ? Theme.accent : Theme.border
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: tapped()
        Keys.onReturnPressed: tapped()
        Keys.onEnterPressed: tapped()
        Keys.onSpacePressed: tapped()

        Text {
            id: buttonText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: button.label
            color: button.filled ? Theme.onPrimary : Theme.accent
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.tapped()
        }
    }
}
