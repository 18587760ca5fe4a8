import QtQuick
import Veyra

PlaceholderPage {
    title: "我的工单"
}
