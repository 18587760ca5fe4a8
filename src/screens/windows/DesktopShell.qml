import QtQuick
import Veyra

PlaceholderPage {
    title: "控制台"
}
