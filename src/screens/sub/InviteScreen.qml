import QtQuick
import Veyra

PlaceholderPage {
    // Set when the screen sits inside the desktop shell rather than on its own route.
    property bool embedded: false

    title: "邀请返利"
}
