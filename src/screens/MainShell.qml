import QtQuick
import Veyra

// The narrow-window shell; stands in until the compact layout arrives.
PlaceholderPage {
    objectName: "compactShell"
    title: "VeyraVPN"
}
