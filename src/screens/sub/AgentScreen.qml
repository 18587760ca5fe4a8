import QtQuick
import Veyra

PlaceholderPage {
    title: "代理中心"
}
