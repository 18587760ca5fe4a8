pragma Singleton
import QtQml

// Code points of the Material icon font used by the compact shell and home screen.
QtObject {
    readonly property string home: "\ue88a"
    readonly property string globeOutline: "\ue894"
    readonly property string globe: "\ue80b"
    readonly property string receipt: "\uef6e"
    readonly property string personOutline: "\ue7ff"
    readonly property string person: "\ue7fd"
    readonly property string power: "\ue8ac"
    readonly property string shield: "\ue9e0"
    readonly property string chevronRight: "\ue5cc"
    readonly property string expandMore: "\ue5cf"
    readonly property string check: "\ue5ca"
    readonly property string timer: "\ue425"
    readonly property string hub: "\ue9f4"
    readonly property string dataUsage: "\ue1af"

    // Outlined "home" and "receipt_long" of Material Design Icons (Apache-2.0),
    // as 24 × 24 SVG paths: the bundled font has only their filled forms.
    readonly property var homeOutlined: ["m12 5.69 5 4.5V18h-2v-6H9v6H7v-7.81l5-4.5M12 3 2 12h3v8h6v-6h2v6h6v-8h3L12 3z"]
    readonly property var receiptOutlined: [
        "M19.5 3.5 18 2l-1.5 1.5L15 2l-1.5 1.5L12 2l-1.5 1.5L9 2 7.5 3.5 6 2v14H3v3c0 1.66 1.34 3 3 3h12c1.66 0 3-1.34 3-3V2l-1.5 1.5zM15 20H6c-.55 0-1-.45-1-1v-1h10v2zm4-1c0 .55-.45 1-1 1s-1-.45-1-1v-3H8V5h11v14z",
        "M9 7h6v2H9zm7 0h2v2h-2zm-7 3h6v2H9zm7 0h2v2h-2z"
    ]
}
