import QtQuick

// Shown in place of any view that fails to build.
Rectangle {
    color: "#F6F8FF"
    LayoutMirroring.enabled: false

    Text {
        anchors.centerIn: parent
        text: "启动失败，请重启应用"
        color: "#18181B"
        font.pixelSize: 16
        font.weight: Font.DemiBold
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
