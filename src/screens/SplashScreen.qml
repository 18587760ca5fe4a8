import QtQuick
import Veyra

PlaceholderPage {
    title: "VeyraVPN"
}
