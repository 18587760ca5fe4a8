import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import Veyra

// The first route: restores the saved state and decides between "/main" and "/login".
AppBackground {
    id: screen

    SplashController {
        id: controller
        onDecided: route => Router.replace(route)
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 0

        BrandIcon {
            size: 92
            radius: 32
            shadow: true
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: "VeyraVPN"
            font.pixelSize: 28
            font.weight: Font.Bold
            color: Theme.headlineText
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spaceXl
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            text: "极速 · 安全 · 稳定"
            font.pixelSize: 14
            color: Theme.faintText
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spaceS
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        LoadingIndicator {
            implicitWidth: 22
            implicitHeight: 22
            strokeWidth: 2.2
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 36
        }
    }

    // Restore only after the splash has been drawn once, so it shows before any file is read.
    property bool restoreStarted: false
    Connections {
        target: screen.restoreStarted ? null : screen.Window.window
        function onFrameSwapped() {
            screen.restoreStarted = true
            controller.start()
        }
    }
}
