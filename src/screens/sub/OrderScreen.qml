import QtQuick
import Veyra

PlaceholderPage {
    title: "我的订单"
}
