import QtQuick
import Veyra

PlaceholderPage {
    title: "登录"
}
