pragma Singleton
import QtQml

// Code points of the Material icon font used by the views.
QtObject {
    readonly property string arrowBack: "\ue5c4"
    readonly property string calendar: "\ue935"
    readonly property string check: "\ue5ca"
    readonly property string chevronRight: "\ue5cc"
    readonly property string close: "\ue5cd"
    readonly property string errorOutline: "\ue001"
    readonly property string expandMore: "\ue5cf"
    readonly property string gift: "\ue8f6"
    readonly property string headsetMic: "\ue311"
    readonly property string inbox: "\ue156"
    readonly property string lock: "\ue897"
    readonly property string lockOutline: "\ue899"
    readonly property string lockReset: "\ueade"
    readonly property string person: "\ue7fd"
    readonly property string personOutline: "\ue7ff"
    readonly property string premium: "\ue7af"
    readonly property string receiptLong: "\uef6e"
    readonly property string redeem: "\ue8b1"
    readonly property string refresh: "\ue5d5"
    readonly property string systemUpdate: "\ue62a"
    readonly property string visibility: "\ue8f4"
    readonly property string visibilityOff: "\ue8f5"
}
