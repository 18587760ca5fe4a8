import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Veyra

// One selectable plan: icon, name, subtitle, the price for the chosen cycle,
// a radio mark and the features. Recommended plans carry a ribbon.
FocusScope {
    id: card

    property string name
    property string subtitle
    property int icon: 0 // Plan::Icon
    property color accent: "#3F3F46" // the plan's built-in accent
    property var features: []
    property bool recommended: false
    property bool selected: false
    property bool available: false
    property string priceText: "—"
    property string priceSuffix
    signal tapped()

    readonly property color shownAccent: PlanDisplay.themeAccent(accent, Theme.themeId, Theme.primary, Theme.primaryDeep, Theme.secondary)
    readonly property real padding: 18

    implicitWidth: 360
    implicitHeight: body.implicitHeight + 2 * padding + 14 // 14: the gap below the card
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: name + "，" + (available ? priceText + priceSuffix : "当前计费周期不可购买") + (recommended ? "，推荐" : "")
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tapped()
    Keys.onReturnPressed: tapped()
    Keys.onSpacePressed: tapped()

    SoftShadow {
        target: surface
        visible: card.selected
        radius: surface.radius
        blur: 28
        offsetY: 12
        shadowColor: Theme.dark ? Theme.shadowNear : Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.16)
    }
    SoftShadow { target: surface; visible: !card.selected; radius: surface.radius; blur: 28; offsetY: 12; shadowColor: Theme.shadowFar }
    SoftShadow { target: surface; visible: !card.selected; radius: surface.radius; blur: 8; offsetY: 2; shadowColor: Theme.shadowNear }
    Rectangle {
        id: surface
        width: parent.width
        height: parent.height - 14
        radius: 32
        color: Theme.card
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: card.selected ? Theme.selectedFill : "transparent"
            border.width: card.activeFocus ? 2 : card.selected ? Theme.selectedEdgeWidth : 1
            border.color: card.selected || card.activeFocus ? Theme.selectedEdge : Theme.divider
        }
    }

    // The ribbon sits in the card's top-right corner: its right edge follows
    // the card's 32 rounding (it is lower than that), its bottom-left corner is rounded.
    Shape {
        id: ribbon
        visible: card.recommended
        anchors.top: surface.top
        anchors.right: surface.right
        width: ribbonText.implicitWidth + 24 + 12
        height: ribbonText.implicitHeight + 8
        readonly property real cardRadius: surface.radius
        // Where the card's corner arc meets the ribbon's bottom edge.
        readonly property real bottomRight: width - cardRadius
            + Math.sqrt(Math.max(0, cardRadius * cardRadius - (cardRadius - height) * (cardRadius - height)))
        readonly property real bottomLeft: Math.min(24, height)
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: ribbon.width; y2: 0
                GradientStop { position: 0; color: Theme.primary }
                GradientStop { position: 1; color: Theme.primaryDeep }
            }
            startX: 0; startY: 0
            PathLine { x: ribbon.width - ribbon.cardRadius; y: 0 }
            PathArc { x: ribbon.bottomRight; y: ribbon.height; radiusX: ribbon.cardRadius; radiusY: ribbon.cardRadius }
            PathLine { x: ribbon.bottomLeft; y: ribbon.height }
            PathArc { x: 0; y: ribbon.height - ribbon.bottomLeft; radiusX: ribbon.bottomLeft; radiusY: ribbon.bottomLeft }
            PathLine { x: 0; y: 0 }
        }
        Text {
            id: ribbonText
            objectName: "planRibbon"
            anchors.verticalCenter: parent.verticalCenter
            x: 12 + (ribbon.bottomRight - 12 - width) / 2
            text: "推荐"
            color: Theme.onPrimary
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }

    ColumnLayout {
        id: body
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: Theme.spaceM

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spaceM

            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 48
                implicitHeight: 48
                radius: 24
                color: Qt.rgba(card.shownAccent.r, card.shownAccent.g, card.shownAccent.b, 0.12)
                Icon {
                    anchors.centerIn: parent
                    glyph: CommerceStyle.planGlyph(card.icon)
                    size: 24
                    color: card.shownAccent
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                spacing: Theme.spaceXs
                Text {
                    textFormat: Text.PlainText
                    text: card.name
                    color: Theme.headlineText
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: card.subtitle
                    color: Theme.hintText
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            Row {
                objectName: "priceBlock"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: card.recommended ? 18 : 0
                spacing: Theme.spaceS
                Text {
                    id: price
                    textFormat: Text.PlainText
                    objectName: "priceText"
                    anchors.bottom: parent.bottom
                    text: card.priceText
                    color: card.available ? card.shownAccent : Theme.faintText
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "priceSuffix"
                    visible: card.available && card.priceSuffix !== ""
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: Theme.spaceXs
                    text: card.priceSuffix
                    color: Theme.hintText
                    font.pixelSize: 13
                }
                Icon {
                    objectName: "planRadio"
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 3
                    glyph: card.selected ? CommerceStyle.radioChecked : CommerceStyle.radioUnchecked
                    size: 22
                    color: card.selected ? Theme.primary : Theme.idleMark
                    // Without a price for the cycle the choice is shown as unavailable.
                    opacity: card.available ? 1 : 0.45
                }
            }
        }

        Text {
            objectName: "planUnavailableNote"
            visible: !card.available
            textFormat: Text.PlainText
            text: "当前计费周期不提供此套餐，请换一个周期"
            color: Theme.faintText
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Flow {
            Layout.fillWidth: true
            spacing: Theme.spaceS
            Repeater {
                model: card.features
                FeatureChip {
                    required property string modelData
                    text: modelData
                }
            }
        }
    }

    MouseArea {
        anchors.fill: surface
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            card.forceActiveFocus()
            card.tapped()
        }
    }
}
