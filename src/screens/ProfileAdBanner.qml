import QtQuick
import Veyra

// The advertisement picture at 16 : 9; a tap opens the panel's ad link, and
// without a link the banner does not react.
Item {
    id: banner

    signal linkTapped(string link)

    implicitHeight: width * 9 / 16
    activeFocusOnTab: link.adLinkUrl !== ""
    Accessible.role: link.adLinkUrl !== "" ? Accessible.Link : Accessible.Graphic
    Accessible.name: "广告"
    Accessible.onPressAction: activate()
    Keys.onReturnPressed: activate()
    Keys.onSpacePressed: activate()

    function activate() {
        if (link.adLinkUrl !== "")
            linkTapped(link.adLinkUrl)
    }

    AdLinkSelector { id: link; objectName: "adLinkSelector" }

    RoundedImage {
        anchors.fill: parent
        radius: Theme.radiusCard
        source: ":/qt/qml/Veyra/assets/ads/ad-1.jpg"
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusCard
        color: "transparent"
        border.width: banner.activeFocus ? 2 : 0
        border.color: Theme.primary
    }
    MouseArea {
        anchors.fill: parent
        enabled: link.adLinkUrl !== ""
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: banner.activate()
    }
}
