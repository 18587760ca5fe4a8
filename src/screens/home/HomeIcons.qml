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
}
