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

    spacing: Theme.spaceM

    SectionCard {
        Layout.fillWidth: true
        padding: Theme.spaceL
        implicitHeight: identity.implicitHeight + 40
        RowLayout {
            id: identity
            width: parent.width
            spacing: Theme.spaceL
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
                    spacing: Theme.spaceXs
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
                    RoundIconButton {
                        objectName: "copyUuidButton"
                        glyph: AccountIcons.copy
                        iconSize: 14
                        iconColor: AccountIcons.secondaryText
                        implicitWidth: 26
                        implicitHeight: 26
                        label: "复制 ID"
                        onClicked: body.copyUuid(body.profile.uuid)
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spaceM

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
                spacing: Theme.spaceS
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
                spacing: Theme.spaceS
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
