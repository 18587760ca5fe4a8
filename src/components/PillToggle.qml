import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// A segmented switch: options share the width, the selected one is filled with
// the primary gradient. When equal shares would cut a label (many billing
// cycles in a narrow window), each option takes its own width with room on
// both sides and the row scrolls sideways. It keeps no selection of its own:
// the owner passes `selectedIndex` back after `chosen`.
Rectangle {
    id: toggle

    property var labels: []
    property int selectedIndex: -1
    // Option index → short badge text.
    property var badges: ({})
    signal chosen(int index)

    // Room on each side of a label.
    readonly property int sidePadding: 16
    function naturalWidth(index) {
        const badge = badges && badges[index] !== undefined ? String(badges[index]) : ""
        return labelMetrics.advanceWidth(labels[index]) + 2 * sidePadding
            + (badge === "" ? 0 : 6 + badgeMetrics.advanceWidth(badge) + 12)
    }
    readonly property real widestOption: {
        let widest = 0
        for (let i = 0; i < labels.length; ++i)
            widest = Math.max(widest, naturalWidth(i))
        return widest
    }
    // Equal shares while each fits its label; otherwise own widths and scrolling.
    readonly property bool scrolls: labels.length > 0 && (width - 8) / labels.length < widestOption

    FontMetrics { id: labelMetrics; font.pixelSize: 14; font.weight: Font.DemiBold }
    FontMetrics { id: badgeMetrics; font.pixelSize: 10; font.weight: Font.DemiBold }

    implicitWidth: 320
    implicitHeight: options.implicitHeight + 8
    radius: height / 2
    color: Theme.mutedSurface
    clip: scrolls
    Accessible.role: Accessible.PageTabList

    // The selected option scrolls into view.
    function reveal() {
        if (!scrolls || selectedIndex < 0 || selectedIndex >= labels.length)
            return
        // From the options' own widths: the row may not be laid out yet.
        let left = 0
        for (let i = 0; i < selectedIndex; ++i)
            left += naturalWidth(i)
        const right = left + naturalWidth(selectedIndex)
        let total = 0
        for (let i = 0; i < labels.length; ++i)
            total += naturalWidth(i)
        const room = width - 8
        if (left < strip.contentX)
            strip.contentX = Math.max(0, left - 4)
        else if (right > strip.contentX + room)
            strip.contentX = Math.max(0, Math.min(total - room, right - room + 4))
    }
    onSelectedIndexChanged: Qt.callLater(reveal)
    onScrollsChanged: Qt.callLater(reveal)
    onWidthChanged: Qt.callLater(reveal)
    Component.onCompleted: Qt.callLater(reveal)

    Flickable {
        id: strip
        objectName: "pillStrip"
        anchors.fill: parent
        anchors.margins: Theme.spaceXs
        contentWidth: options.width
        contentHeight: height
        interactive: toggle.scrolls
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.horizontal: ScrollIndicator { visible: toggle.scrolls }

    RowLayout {
        id: options
        width: toggle.scrolls ? implicitWidth : strip.width
        height: strip.height
        spacing: 0

        Repeater {
            id: repeater
            model: toggle.labels

            Item {
                id: option

                required property int index
                required property string modelData
                readonly property bool current: index === toggle.selectedIndex
                readonly property string badge: toggle.badges && toggle.badges[index] !== undefined ? String(toggle.badges[index]) : ""

                objectName: "pillOption"
                Layout.fillWidth: !toggle.scrolls
                // Equal shares, or its own width when the row scrolls.
                Layout.preferredWidth: toggle.scrolls ? toggle.naturalWidth(index) : 1
                Layout.minimumWidth: toggle.scrolls ? toggle.naturalWidth(index) : 0
                implicitHeight: Math.max(label.implicitHeight, badgePill.visible ? badgePill.implicitHeight : 0) + 20
                activeFocusOnTab: true
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData
                Accessible.checkable: true
                Accessible.checked: current
                Accessible.onPressAction: toggle.chosen(index)
                Keys.onReturnPressed: toggle.chosen(index)
                Keys.onSpacePressed: toggle.chosen(index)
                onActiveFocusChanged: if (activeFocus && toggle.scrolls) strip.contentX = Math.max(0, Math.min(x - 4, strip.contentWidth - strip.width))

                Rectangle {
                    objectName: "pillSelection"
                    anchors.fill: parent
                    radius: height / 2
                    opacity: option.current ? 1 : 0
                    color: Theme.selectedFill
                    border.width: Theme.selectedEdgeWidth
                    border.color: Theme.selectedEdge
                    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.Linear } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "transparent"
                    border.width: option.activeFocus ? 2 : 0
                    border.color: Theme.accent
                }
                Row {
                    anchors.centerIn: parent
                    spacing: Theme.spaceS
                    Text {
                        id: label
                        textFormat: Text.PlainText
                        text: option.modelData
                        color: option.current ? Theme.selectedText : Theme.mutedText
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Rectangle {
                        id: badgePill
                        visible: option.badge !== ""
                        implicitWidth: badgeText.implicitWidth + 12
                        implicitHeight: badgeText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.primaryTint
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            id: badgeText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: option.badge
                            color: Theme.accent
                            font.pixelSize: 10
                            font.weight: Font.DemiBold
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: toggle.chosen(option.index)
                }
            }
        }
    }
    }
}
