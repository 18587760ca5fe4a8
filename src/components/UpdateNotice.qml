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
        anchors.topMargin: Theme.spaceS
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(row.implicitWidth + 12 + 4, 420, notice.width - 32)
        height: row.implicitHeight + 16
        radius: Theme.radiusControl
        color: Theme.card
        border.color: Theme.dark ? Theme.outline : Theme.divider
        border.width: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: title.text

        RowLayout {
            id: row

            anchors.fill: parent
            anchors.leftMargin: Theme.spaceM
            anchors.rightMargin: Theme.spaceXs
            anchors.topMargin: Theme.spaceS
            anchors.bottomMargin: Theme.spaceS
            spacing: Theme.spaceS

            Text {
                textFormat: Text.PlainText
                text: "\ue923" // system_update
                font.family: AppFonts.icons
                font.pixelSize: 20
                color: Theme.headlineText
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
                    color: Theme.headlineText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    visible: notice.version !== ""
                    text: "最新版本 " + notice.version
                    font.pixelSize: 12
                    color: Theme.mutedText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            // Drawn by the theme, as every control: a text action and the round close button.
            AbstractButton {
                id: updateButton
                objectName: "updateNoticeDownload"
                visible: notice.downloadUrl !== ""
                text: "立即更新"
                leftPadding: Theme.spaceM
                rightPadding: Theme.spaceM
                implicitWidth: updateLabel.implicitWidth + leftPadding + rightPadding
                implicitHeight: 32
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                contentItem: Text {
                    id: updateLabel
                    textFormat: Text.PlainText
                    text: updateButton.text
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: Theme.headlineText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: height / 2
                    color: updateButton.down ? Theme.border : updateButton.hovered ? Theme.mutedSurface : "transparent"
                    border.width: updateButton.visualFocus ? 2 : 0
                    border.color: Theme.primary
                }
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: ExternalLinks.openWebUrl(notice.downloadUrl)
            }
            RoundIconButton {
                objectName: "updateNoticeClose"
                glyph: Icons.close
                iconSize: 18
                iconColor: Theme.mutedText
                implicitWidth: 32
                implicitHeight: 32
                label: "关闭"
                onClicked: notice.close()
            }
        }
    }
}
