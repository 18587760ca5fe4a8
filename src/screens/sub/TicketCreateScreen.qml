import QtQuick
import Veyra

PlaceholderPage {
    title: "新建工单"
}
