import QtQuick
import QtQuick.Layouts
import Veyra

// Shows one asynchronously loaded value: a spinner while there is neither value
// nor error, the error with a retry button, the empty view when `isEmpty` is
// given and true, or `content` for the value. A value wins over an error, so a
// failed reload keeps showing what was loaded.
Item {
    id: view

    property bool hasValue: false
    property bool hasError: false
    // The user message of the failure (the panel's text or a fallback).
    property string errorText: "加载失败，请稍后再试"
    // null: no emptiness test; otherwise whether the loaded value counts as empty.
    property var isEmpty: null
    property string emptyText
    property real minHeight: 0
    property Component content
    signal retry()

    readonly property string mode: hasValue ? (isEmpty === true ? "empty" : "value") : (hasError ? "error" : "loading")

    implicitWidth: mode === "value" ? valueLoader.implicitWidth : placeholder.implicitWidth
    implicitHeight: mode === "value" ? valueLoader.implicitHeight : Math.max(minHeight, placeholder.implicitHeight)

    Loader {
        id: valueLoader
        anchors.left: parent.left
        anchors.right: parent.right
        active: view.mode === "value"
        sourceComponent: view.content
    }

    Item {
        id: placeholder
        visible: view.mode !== "value"
        anchors.fill: parent
        implicitWidth: current.implicitWidth
        implicitHeight: current.implicitHeight
        readonly property Item current: view.mode === "error" ? errorView : view.mode === "empty" ? emptyView : loading

        LoadingIndicator {
            id: loading
            visible: view.mode === "loading"
            anchors.centerIn: parent
        }

        // Padded 24 on every side, only as tall as its content.
        Item {
            id: errorView
            visible: view.mode === "error"
            anchors.centerIn: parent
            implicitWidth: errorColumn.implicitWidth + 48
            implicitHeight: errorColumn.implicitHeight + 48
            width: implicitWidth
            height: implicitHeight

            ColumnLayout {
                id: errorColumn
                anchors.centerIn: parent
                spacing: Theme.spaceM
                Icon { glyph: Icons.errorOutline; size: 40; color: "#FF9F0A"; Layout.alignment: Qt.AlignHCenter }
                Text {
                    textFormat: Text.PlainText
                    text: view.errorText
                    font.pixelSize: 13
                    color: Theme.mutedText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Layout.maximumWidth: Math.max(120, view.width - 96)
                    Layout.alignment: Qt.AlignHCenter
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                OutlineButton {
                    label: "重试"
                    icon: Icons.refresh
                    color: Theme.accent
                    horizontalPadding: Theme.spaceL
                    verticalPadding: Theme.spaceM
                    Layout.alignment: Qt.AlignHCenter
                    onTapped: view.retry()
                }
            }
        }

        ColumnLayout {
            id: emptyView
            visible: view.mode === "empty"
            anchors.centerIn: parent
            spacing: Theme.spaceS
            Icon { glyph: Icons.inbox; size: 40; color: Theme.idleMark; Layout.alignment: Qt.AlignHCenter }
            Text {
                textFormat: Text.PlainText
                text: view.emptyText
                font.pixelSize: 13
                color: Theme.faintText
                Layout.alignment: Qt.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
