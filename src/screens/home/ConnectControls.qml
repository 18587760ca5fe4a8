import QtQuick
import QtQuick.Layouts
import Veyra

// Start and stop, side by side in equal halves.
RowLayout {
    id: controls

    readonly property alias controller: controller

    spacing: Theme.spaceM

    ConnectSelector { id: connect; objectName: "connectSelector" }
    ConnectControlsController { id: controller; objectName: "connectControls" }

    Item {
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: Math.max(startButton.implicitHeight, connecting.implicitHeight)

        PrimaryButton {
            id: startButton
            objectName: "homeStartButton"
            anchors.fill: parent
            visible: !controller.starting
            label: connect.connected ? "已连接" : "启动"
            icon: HomeIcons.power
            verticalPadding: Theme.spaceL
            actionable: connect.hasNode && !connect.connected
            onTapped: controller.start()
        }
        ConnectingButton {
            id: connecting
            objectName: "homeConnectingButton"
            anchors.fill: parent
            visible: controller.starting
        }
        // Holds the keyboard while the start runs; the stop button has it afterwards.
        Item {
            id: focusKeeper
        }
    }

    // Messages find room beside these rather than over them.
    Component.onCompleted: {
        MessageBar.keepClear(startButton)
        MessageBar.keepClear(connecting)
        MessageBar.keepClear(stopButton)
    }

    Connections {
        target: controller
        function onStartingChanged() {
            if (controller.starting && startButton.activeFocus)
                focusKeeper.forceActiveFocus()
            else if (!controller.starting && focusKeeper.activeFocus)
                stopButton.forceActiveFocus()
        }
    }

    OutlineButton {
        id: stopButton
        objectName: "homeStopButton"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        label: "关闭"
        icon: HomeIcons.power
        iconColor: "#FF453A"
        color: Theme.dark ? Theme.headlineText : "#1C1C1E"
        expand: true
        verticalPadding: Theme.spaceL
        actionable: !controller.starting
        onTapped: controller.stop()
    }
}
