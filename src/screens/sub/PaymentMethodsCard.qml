import QtQuick
import QtQuick.Layouts
import Veyra

// The ways to pay: a spinner while they load, then one row per method with a radio mark.
SectionCard {
    id: card

    property bool loaded: false
    // Each: { id, name, balance }.
    property var methods: []
    property bool hasSelection: false
    property real selectedId: 0
    signal select(real id)

    padding: Theme.spaceM
    accessibleName: "支付方式"

    ColumnLayout {
        width: parent.width
        spacing: 0

        Text {
            text: "支付方式"
            color: Theme.headlineText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            Layout.leftMargin: Theme.spaceS
            Layout.bottomMargin: Theme.spaceS
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        LoadingIndicator {
            visible: !card.loaded
            implicitWidth: 22
            implicitHeight: 22
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: Theme.spaceM
        }
        Text {
            visible: card.loaded && card.methods.length === 0
            text: "管理端尚未启用支付方式"
            color: Theme.hintText
            font.pixelSize: 13
            Layout.margins: Theme.spaceM
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: card.loaded ? card.methods : []

            ColumnLayout {
                id: entry
                required property int index
                required property var modelData
                readonly property bool checked: card.hasSelection && modelData.id === card.selectedId

                Layout.fillWidth: true
                spacing: 0

                Rectangle {
                    visible: entry.index > 0
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.divider
                }
                Item {
                    objectName: "payOption"
                    Layout.fillWidth: true
                    implicitHeight: 52
                    activeFocusOnTab: card.enabled
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: entry.modelData.name
                    Accessible.checkable: true
                    Accessible.checked: entry.checked
                    Accessible.onPressAction: card.select(entry.modelData.id)
                    Keys.onReturnPressed: card.select(entry.modelData.id)
                    Keys.onSpacePressed: card.select(entry.modelData.id)

                    Rectangle {
                        anchors.fill: parent
                        radius: Theme.radiusControl
                        color: parent.activeFocus ? Theme.mutedSurface : "transparent"
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: Theme.spaceS
                        anchors.rightMargin: Theme.spaceS
                        spacing: Theme.spaceM
                        Icon {
                            glyph: CommerceStyle.wallet
                            size: 22
                            color: Theme.primary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: entry.modelData.name
                            color: Theme.headlineText
                            font.pixelSize: 15
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Icon {
                            glyph: entry.checked ? CommerceStyle.radioChecked : CommerceStyle.radioUnchecked
                            size: 22
                            color: entry.checked ? Theme.primary : Theme.idleMark
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: card.enabled
                        cursorShape: Qt.PointingHandCursor
                        onClicked: card.select(entry.modelData.id)
                    }
                }
            }
        }
    }
}
