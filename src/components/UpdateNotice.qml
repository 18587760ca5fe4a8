import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// Floating notice at the top centre telling the user a newer client exists.
Item {
    id: notice

    property string version
    property string downloadUrl
    signal close()

    // A pre-rendered shadow: shader effects draw nothing with the software renderer.
    SoftShadow {
        target: card
        radius: card.radius
        blur: 12
        offsetY: 3
        shadowColor: "#42000000"
    }
    Rectangle {
        id: card

        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(row.implicitWidth + 12 + 4, 420, notice.width - 32)
        height: row.implicitHeight + 16
        radius: Theme.radiusControl
        color: "white"
        border.color: Theme.divider
        border.width: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: title.text

        RowLayout {
            id: row

            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 4
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            spacing: 8

            Text {
                textFormat: Text.PlainText
                text: "\ue923" // system_update
                font.family: AppFonts.icons
                font.pixelSize: 20
                color: "#18181B"
                Accessible.ignored: true
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    id: title
                    text: "目前客户端需要更新了"
                    font.bold: true
                    font.pixelSize: 13
                    color: "#18181B"
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    visible: notice.version !== ""
                    text: "最新版本 " + notice.version
                    font.pixelSize: 12
                    color: "#6B6B70"
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Button {
                visible: notice.downloadUrl !== ""
                text: "立即更新"
                flat: true
                leftPadding: 10
                rightPadding: 10
                implicitHeight: Math.max(32, implicitContentHeight + topPadding + bottomPadding)
                font.pixelSize: 13
                font.weight: Font.Bold
                // The card is white in both variants: a flat button's text
                // takes the window's text colour, which is light when dark.
                palette.buttonText: "#18181B"
                palette.windowText: "#18181B"
                Accessible.name: text
                onClicked: ExternalLinks.openWebUrl(notice.downloadUrl)
            }
            ToolButton {
                text: "\ue5cd" // close
                font.family: AppFonts.icons
                font.pixelSize: 16
                palette.buttonText: "#6B6B70"
                palette.button: "#E0E0E0"
                palette.mid: "#BDBDBD"
                ToolTip.visible: hovered
                ToolTip.text: "关闭"
                Accessible.name: "关闭"
                onClicked: notice.close()
            }
        }
    }
}
