import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veyra

// Sign in or register against the panel.
AppBackground {
    id: screen

    LoginController {
        id: controller
        objectName: "loginController"
        onMessage: text => MessageBar.show(text)
        onSucceeded: Router.replace("/main")
    }

    FakeStatusBar { id: statusBar; color: "#1C1C1E"; anchors.top: parent.top }

    Flickable {
        id: flick
        anchors.top: statusBar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: Math.max(height, form.implicitHeight + 64)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: Math.min(420, flick.width - 56)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(32, (flick.height - implicitHeight) / 2)
            spacing: Theme.spaceM

            BrandIcon { size: 64; radius: 24; shadow: true; Layout.alignment: Qt.AlignHCenter; Layout.bottomMargin: 10 }
            Text {
                textFormat: Text.PlainText
                text: controller.registerMode ? "创建账号" : "欢迎回来"
                font.pixelSize: 26
                font.weight: Font.Bold
                color: Theme.headlineText
                Layout.alignment: Qt.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                textFormat: Text.PlainText
                text: controller.registerMode ? "注册以开始使用 VeyraVPN" : "登录以继续使用 VeyraVPN"
                font.pixelSize: 14
                color: Theme.faintText
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: Theme.spaceM
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            FormField {
                id: emailField
                objectName: "emailField"
                icon: Icons.personOutline
                placeholderText: "账号 / 邮箱"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: controller.email
                onTextEdited: controller.email = text
                enabled: !controller.submitting
                focus: true
                Layout.fillWidth: true
                Keys.onReturnPressed: passwordField.forceActiveFocus()
                Keys.onEnterPressed: passwordField.forceActiveFocus()
            }
            FormField {
                id: passwordField
                objectName: "passwordField"
                icon: Icons.lockOutline
                placeholderText: "密码（至少 8 位）"
                echoMode: controller.obscurePassword ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                text: controller.password
                onTextEdited: controller.password = text
                enabled: !controller.submitting
                Layout.fillWidth: true
                trailing: eye
                Keys.onReturnPressed: controller.registerMode ? confirmField.forceActiveFocus() : controller.submit()
                Keys.onEnterPressed: controller.registerMode ? confirmField.forceActiveFocus() : controller.submit()
                RoundIconButton {
                    id: eye
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spaceS
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 36
                    implicitHeight: 36
                    glyph: controller.obscurePassword ? Icons.visibilityOff : Icons.visibility
                    iconSize: 20
                    iconColor: Theme.mutedText
                    focusPolicy: Qt.TabFocus
                    label: controller.obscurePassword ? "显示密码" : "隐藏密码"
                    onClicked: controller.obscurePassword = !controller.obscurePassword
                }
            }
            FormField {
                id: confirmField
                objectName: "confirmField"
                visible: controller.registerMode
                icon: Icons.lockReset
                placeholderText: "确认密码（再次输入）"
                echoMode: controller.obscurePassword ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                text: controller.confirm
                onTextEdited: controller.confirm = text
                enabled: !controller.submitting
                Layout.fillWidth: true
                Keys.onReturnPressed: controller.inviteLocked ? controller.submit() : inviteField.forceActiveFocus()
                Keys.onEnterPressed: controller.inviteLocked ? controller.submit() : inviteField.forceActiveFocus()
            }
            FormField {
                id: inviteField
                objectName: "inviteField"
                visible: controller.registerMode
                icon: Icons.redeem
                placeholderText: controller.inviteLocked ? "邀请码" : "邀请码（可选）"
                text: controller.inviteCode
                onTextEdited: controller.inviteCode = text
                readOnly: controller.inviteLocked
                enabled: !controller.submitting && !controller.inviteLocked
                Layout.fillWidth: true
                trailing: controller.inviteLocked ? lockMark : null
                Keys.onReturnPressed: controller.submit()
                Keys.onEnterPressed: controller.submit()
                Icon {
                    id: lockMark
                    visible: controller.inviteLocked
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spaceL
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: Icons.lock
                    size: 18
                    color: Theme.idleMark
                }
            }

            AppCheckBox {
                id: remember
                objectName: "rememberPassword"
                text: "记住密码"
                checked: controller.rememberPassword
                enabled: !controller.submitting
                onToggled: controller.rememberPassword = checked
                Layout.fillWidth: true
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: submitButton.implicitHeight
                Layout.topMargin: Theme.spaceXs
                PrimaryButton {
                    id: submitButton
                    anchors.left: parent.left
                    anchors.right: parent.right
                    visible: !controller.submitting
                    label: controller.registerMode ? "注册" : "登录"
                    onTapped: controller.submit()
                }
                LoadingIndicator {
                    anchors.centerIn: parent
                    visible: controller.submitting
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    text: controller.registerMode ? "已有账号？" : "还没有账号？"
                    font.pixelSize: 14
                    color: Theme.faintText
                    Layout.alignment: Qt.AlignVCenter
                }
                Button {
                    id: modeButton
                    flat: true
                    text: controller.registerMode ? "返回登录" : "注册新账号"
                    enabled: !controller.submitting
                    Accessible.name: text
                    Layout.alignment: Qt.AlignVCenter
                    onClicked: controller.registerMode = !controller.registerMode
                    hoverEnabled: true
                    background: Rectangle {
                        radius: height / 2
                        color: modeButton.down ? Theme.border : modeButton.hovered ? Theme.mutedSurface : "transparent"
                        border.width: modeButton.visualFocus ? 2 : 0
                        border.color: Theme.primary
                    }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        verticalAlignment: Text.AlignVCenter
                        text: modeButton.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.accent
                        opacity: modeButton.enabled ? 1 : 0.5
                    }
                }
            }
        }
    }

    Component.onCompleted: {
        controller.restore()
        emailField.forceActiveFocus()
    }
}
