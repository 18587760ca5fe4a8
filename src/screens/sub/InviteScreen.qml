import QtQuick
import Veyra

PlaceholderPage {
    title: "邀请返利"
}
