import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// "选择支付方式" for one order: a row per method; closing the sheet without a
// choice declines.
BottomSheet {
    id: sheet

    property string tradeNo
    // Each: { method, name, balance }.
    property var methods: []
    signal picked(string tradeNo, string method)
    signal declined(string tradeNo)

    property string _choice

    function offer(tradeNo, methods) {
        sheet.tradeNo = tradeNo
        sheet.methods = methods
        sheet._choice = ""
        open()
    }
    function choose(method) {
        sheet._choice = method
        close()
    }

    onClosed: {
        if (_choice !== "")
            picked(tradeNo, _choice)
        else
            declined(tradeNo)
    }

    contentItem: ColumnLayout {
        spacing: Theme.spaceXs
        Accessible.role: Accessible.Dialog
        Accessible.name: "选择支付方式"

        Text {
            text: "选择支付方式"
            color: Theme.headlineText
            font.pixelSize: 16
            font.weight: Font.Bold
            Layout.leftMargin: Theme.spaceL
            Layout.bottomMargin: Theme.spaceS
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: sheet.methods

            ItemDelegate {
                id: option
                required property int index
                required property var modelData

                objectName: "sheetMethod"
                Layout.fillWidth: true
                implicitHeight: 52
                focus: index === 0
                leftPadding: Theme.spaceL
                rightPadding: Theme.spaceL
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                background: Rectangle {
                    color: option.down || option.visualFocus || option.hovered ? Theme.mutedSurface : "transparent"
                }
                contentItem: RowLayout {
                    spacing: Theme.spaceM
                    Icon {
                        glyph: option.modelData.balance ? CommerceStyle.wallet : CommerceStyle.creditCard
                        size: 22
                        color: Theme.primary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: option.modelData.name
                        color: Theme.headlineText
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                onClicked: sheet.choose(modelData.method)
            }
        }
    }
}
