import QtQuick

// One route's page: the screen, or the fixed start-up error when it fails to build.
FocusScope {
    id: page

    property string route
    property url source
    property var pageProperties: ({})
    // The route's screen once built (the desktop shell hosts pushed pages).
    readonly property Item screenItem: screen.item

    Loader {
        id: screen
        anchors.fill: parent
        focus: true
        Component.onCompleted: setSource(page.source, page.pageProperties)
    }

    Loader {
        anchors.fill: parent
        active: screen.status === Loader.Error
        sourceComponent: StartupErrorView {}
    }
}
