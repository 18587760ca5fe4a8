import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// The loaded account: avatar, name, e-mail and user id, then the plan and
// traffic cards.
ColumnLayout {
    id: body

    required property ProfileSelector profile
    signal copyUuid(string uuid)

    spacing: 12

    SectionCard {
        Layout.fillWidth: true
        padding: 20
        implicitHeight: identity.implicitHeight + 40
        RowLayout {
            id: identity
            width: parent.width
            spacing: 16
            ProfileAvatar {}
            ColumnLayout {
                spacing: 3
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    objectName: "profileDisplayName"
                    text: body.profile.displayName
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.headlineText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    textFormat: Text.PlainText
                    text: body.profile.email
                    visible: text !== ""
                    font.pixelSize: 13
                    color: Theme.bodyText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                RowLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    Text {
                        textFormat: Text.PlainText
                        text: "ID: " + body.profile.uuid
                        font.pixelSize: 12
                        color: AccountIcons.secondaryText
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                        Layout.maximumWidth: implicitWidth
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    ToolButton {
                        objectName: "copyUuidButton"
                        text: AccountIcons.copy
                        font.family: AppFonts.icons
                        font.pixelSize: 14
                        implicitWidth: 26
                        implicitHeight: 26
                        padding: 0
                        palette.buttonText: AccountIcons.secondaryText
                        focusPolicy: Qt.StrongFocus
                        background: Rectangle {
                            radius: width / 2
                            color: parent.hovered || parent.activeFocus ? Theme.primaryTint : "transparent"
                        }
                        Accessible.name: "复制 ID"
                        ToolTip.visible: hovered
                        ToolTip.text: "复制 ID"
                        onClicked: body.copyUuid(body.profile.uuid)
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        StatCard {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            icon: AccountIcons.premium
            iconColor: Theme.primary
            iconBackground: Theme.primaryTint
            label: "当前订阅"
            ColumnLayout {
                width: parent.width
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: body.profile.planName
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.headlineText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "当前订阅 " + text
                }
                StatusBadge {
                    label: body.profile.subscribed ? "已订阅" : "免费版"
                    fill: Theme.accent
                    textColor: AccountIcons.onAccent
                }
            }
        }

        StatCard {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            icon: AccountIcons.pieChart
            iconColor: Theme.primaryDeep
            iconBackground: Theme.primaryTint
            label: "当前使用流量"
            ColumnLayout {
                width: parent.width
                spacing: 8
                Row {
                    objectName: "trafficText"
                    spacing: 0
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "当前使用流量 " + body.profile.usedDisplay + " / " + body.profile.totalDisplay
                    Text {
                        id: usedText
                        textFormat: Text.PlainText
                        objectName: "usedText"
                        text: body.profile.usedDisplay
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        color: Theme.primaryDeep
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "totalText"
                        anchors.baseline: usedText.baseline
                        text: " / " + body.profile.totalDisplay
                        font.pixelSize: 14
                        color: Theme.bodyText
                    }
                }
                ProgressBar {
                    Layout.fillWidth: true
                    implicitHeight: 8
                    value: body.profile.usedFraction
                }
                Text {
                    textFormat: Text.PlainText
                    text: "已使用 " + body.profile.usedPercent
                    font.pixelSize: 12
                    color: AccountIcons.secondaryText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
