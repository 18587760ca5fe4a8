import QtQuick
import QtQuick.Controls
import Veyra

// A drop-down drawn by the theme: the same rounded field as the search box,
// a chevron, and a themed list.
ComboBox {
    id: box

    implicitHeight: 36
    leftPadding: Theme.spaceM
    rightPadding: 32
    font.pixelSize: 13

    background: Rectangle {
        radius: Theme.radiusControl
        color: Theme.windowBackground
        border.width: box.visualFocus || box.popup.visible ? 2 : 1
        border.color: box.visualFocus || box.popup.visible ? Theme.primary : Theme.dark ? Theme.outline : "#E1E4E8"
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: box.displayText
        font: box.font
        color: Theme.headlineText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: Icon {
        x: box.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        glyph: Icons.expandMore
        size: 18
        color: Theme.mutedText
    }
    delegate: ItemDelegate {
        id: option
        required property int index
        required property var modelData
        width: ListView.view ? ListView.view.width : box.width
        highlighted: box.highlightedIndex === index
        contentItem: Text {
            textFormat: Text.PlainText
            text: option.modelData
            font.pixelSize: box.font.pixelSize
            color: box.currentIndex === option.index ? Theme.accent : Theme.headlineText
            font.weight: box.currentIndex === option.index ? Font.DemiBold : Font.Normal
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: Theme.radiusSmall
            color: option.highlighted ? Theme.primaryTint : "transparent"
        }
        Accessible.name: option.modelData
    }
    popup: Popup {
        y: box.height + 4
        width: Math.max(box.width, 140)
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 320)
        padding: Theme.spaceXs
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: box.popup.visible ? box.delegateModel : null
            currentIndex: box.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            radius: Theme.radiusControl
            color: Theme.card
            border.width: 1
            border.color: Theme.outline
        }
    }
}
