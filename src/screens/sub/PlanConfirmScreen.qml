import QtQuick
import Veyra

PlaceholderPage {
    title: "确认订单"
}
