import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Veyra

// Floating bar showing MessageBar's text and, when the message offers one,
// its action at the right end. A failure's technical details (its code, a
// core's last lines) stay behind 详情, with 复制; open, they scroll within at
// most 40 % of the window. The bar sits at the bottom centre unless that
// would cover a control kept clear (启动/关闭): then it moves beside it.
Item {
    id: root

    anchors.fill: parent

    readonly property bool hasAction: MessageBar.actionText !== ""
    readonly property bool hasDetails: MessageBar.details !== ""
    readonly property real maxTextHeight: Math.max(54, root.height * 0.4 - 28)
    // Where the bar's top lies while shown (see place()).
    property real shownY: root.height

    function overlaps(top, height, rect) {
        return top < rect.y + rect.height + 8 && top + height + 8 > rect.y
            && bar.x < rect.x + rect.width && bar.x + bar.width > rect.x
    }
    // The first free place: at the bottom, right above a kept-clear control,
    // or at the top of the window.
    function place() {
        const rects = []
        for (const item of MessageBar.keptClear()) {
            if (item.visible && item.width > 0)
                rects.push(item.mapToItem(root, 0, 0, item.width, item.height))
        }
        const h = bar.height
        const candidates = [root.height - 24 - MessageBar.bottomInset - h]
        for (const r of rects)
            candidates.push(r.y - 8 - h)
        candidates.push(16)
        for (const top of candidates) {
            if (top < 8 || top + h > root.height - MessageBar.bottomInset)
                continue
            if (!rects.some(r => overlaps(top, h, r))) {
                shownY = top
                return
            }
        }
        shownY = candidates[0]
    }
    // The controls scroll and the window resizes while the bar is shown: each frame checks.
    Connections {
        target: MessageBar.shown ? root.Window.window : null
        function onFrameSwapped() { root.place() }
    }
    Connections {
        target: MessageBar
        function onChanged() { root.place() }
    }

    Rectangle {
        id: bar
        objectName: "messageBar"
        x: (root.width - width) / 2
        y: MessageBar.shown ? root.shownY : root.height
        width: root.hasDetails ? Math.min(root.width - 32, 560)
                               : Math.min(label.implicitWidth + 40 + actionRoom, root.width - 32, 560)
        height: content.implicitHeight + 28
        radius: Theme.radiusControl
        color: Theme.messageBarBackground
        opacity: MessageBar.shown ? 1 : 0
        visible: opacity > 0
        readonly property real actionRoom: root.hasAction ? action.width + 12 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Accessible.role: Accessible.AlertMessage
        Accessible.name: MessageBar.text

        // A click on a plain message hides it; one with details waits for its close button.
        MouseArea {
            anchors.fill: parent
            onClicked: if (!root.hasDetails) MessageBar.hide()
        }

        ColumnLayout {
            id: content
            x: 20
            y: 14
            width: bar.width - 34
            spacing: Theme.spaceM

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spaceS

                Flickable {
                    id: textView
                    objectName: "messageBarText"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredHeight: Math.min(label.implicitHeight, root.maxTextHeight)
                    implicitWidth: label.implicitWidth
                    contentWidth: width
                    contentHeight: label.implicitHeight
                    interactive: contentHeight > height
                    clip: interactive
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator { }

                    Text {
                        id: label
                        textFormat: Text.PlainText
                        width: textView.width
                        text: MessageBar.text
                        color: "white"
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    MouseArea {
                        width: textView.width
                        height: Math.min(label.implicitHeight, root.maxTextHeight)
                        onClicked: if (!root.hasDetails) MessageBar.hide()
                    }
                }

                BarButton {
                    objectName: "messageBarDetailsToggle"
                    visible: root.hasDetails
                    ghost: true
                    label: MessageBar.expanded ? "收起" : "详情"
                    accessibleName: "详情"
                    checkable: true
                    checked: MessageBar.expanded
                    onActivated: MessageBar.expanded = !MessageBar.expanded
                }

                // The message's action: a white pill, reachable by keyboard while the bar is shown.
                BarButton {
                    id: action
                    objectName: "messageBarAction"
                    visible: root.hasAction
                    label: MessageBar.actionText
                    onActivated: MessageBar.triggerAction()
                }

                RoundIconButton {
                    objectName: "messageBarClose"
                    visible: root.hasDetails
                    implicitWidth: 32
                    implicitHeight: 32
                    glyph: Icons.close
                    iconSize: 18
                    iconColor: "white"
                    label: "关闭"
                    onClicked: MessageBar.hide()
                }
            }

            // The details: selectable, scrolling within part of the window.
            Rectangle {
                objectName: "messageBarDetails"
                visible: MessageBar.expanded
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(details.implicitHeight + 16, root.maxTextHeight)
                radius: Theme.radiusSmall
                color: Qt.rgba(1, 1, 1, 0.08)

                Flickable {
                    id: detailsView
                    anchors.fill: parent
                    anchors.margins: Theme.spaceS
                    contentWidth: width
                    contentHeight: details.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator { }

                    TextEdit {
                        id: details
                        objectName: "messageBarDetailsText"
                        textFormat: TextEdit.PlainText
                        width: detailsView.width
                        text: MessageBar.details
                        readOnly: true
                        selectByMouse: true
                        color: "#E4E4E7"
                        selectionColor: "#5A5A66"
                        font.pixelSize: 12
                        wrapMode: TextEdit.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
            BarButton {
                objectName: "messageBarCopy"
                visible: MessageBar.expanded
                Layout.alignment: Qt.AlignRight
                ghost: true
                label: MessageBar.copied ? "已复制" : "复制"
                accessibleName: "复制"
                onActivated: MessageBar.copyDetails()
            }
        }
    }

    // A button on the bar. Fixed colours: the bar is dark in both variants,
    // and a light theme's primary (black) would vanish on it.
    component BarButton: Rectangle {
        id: button
        property string label
        property string accessibleName: label
        property bool ghost: false
        property bool checkable: false
        property bool checked: false
        signal activated()

        implicitWidth: buttonLabel.implicitWidth + 24
        implicitHeight: Math.max(32, buttonLabel.implicitHeight + 12)
        Layout.alignment: Qt.AlignVCenter
        radius: height / 2
        color: ghost ? (area.pressed ? "#3A3A40" : area.containsMouse ? "#34343A" : "transparent")
                     : (area.pressed ? "#D8D8DC" : area.containsMouse ? "#EDEDF0" : "white")
        border.width: activeFocus ? 2 : ghost ? 1 : 0
        border.color: activeFocus ? "#64B5F6" : "#6E6E78"
        activeFocusOnTab: visible && MessageBar.shown
        Accessible.role: checkable ? Accessible.CheckBox : Accessible.Button
        Accessible.name: accessibleName
        Accessible.checkable: checkable
        Accessible.checked: checked
        Accessible.onPressAction: activated()
        Accessible.onToggleAction: activated()
        Keys.onReturnPressed: activated()
        Keys.onEnterPressed: activated()
        Keys.onSpacePressed: activated()

        Text {
            id: buttonLabel
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: button.label
            color: button.ghost ? "white" : "#1C1C1E"
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
    }
}
