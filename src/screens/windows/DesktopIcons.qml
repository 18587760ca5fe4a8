pragma Singleton
import QtQml

// Code points of the Material icon font used by the desktop shell and dashboard.
QtObject {
    readonly property string home: "\ue88a"
    readonly property string homeFilled: "\ue9b2"
    readonly property string storage: "\ue1db"
    readonly property string dns: "\ue875"
    readonly property string receipt: "\ue8b0"
    readonly property string receiptLong: "\uef6e"
    readonly property string chatBubbleOutline: "\ue0cb"
    readonly property string chatBubble: "\ue0ca"
    readonly property string payment: "\ue8a1"
    readonly property string payments: "\uef63"
    readonly property string personAdd: "\ue7fe"
    readonly property string groupAdd: "\ue7f0"
    readonly property string personOutline: "\ue7ff"
    readonly property string person: "\ue7fd"
    readonly property string shield: "\ue9e0"
    readonly property string locationOn: "\ue0c8"
    readonly property string signalBars: "\ue202"
    readonly property string pieChart: "\ue6c4"
    readonly property string tune: "\ue429"
    readonly property string globe: "\ue80b"
    readonly property string linkOff: "\ue16f"
    readonly property string power: "\ue8ac"
    readonly property string search: "\ue8b6"
    readonly property string refresh: "\ue5d5"
    readonly property string checkCircle: "\ue86c"
    readonly property string emptyCircle: "\ue836"
}
