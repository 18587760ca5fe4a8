pragma Singleton
import QtQml

// Icon code points and a colour helper shared by the plan, node and order views.
QtObject {
    readonly property string autorenew: "\ue863"
    readonly property string bolt: "\uea0b"
    readonly property string check: "\ue5ca"
    readonly property string checkCircle: "\ue86c"
    readonly property string contentCopy: "\ue14d"
    readonly property string coupon: "\ue638"
    readonly property string creditCard: "\ue870"
    readonly property string diamond: "\uead5"
    readonly property string language: "\ue894"
    readonly property string locationOn: "\ue0c8"
    readonly property string lock: "\ue897"
    readonly property string openInNew: "\ue89e"
    readonly property string premium: "\ue7af"
    readonly property string publicGlobe: "\ue80b"
    readonly property string radioChecked: "\ue837"
    readonly property string radioUnchecked: "\ue836"
    readonly property string receipt: "\ue8b0"
    readonly property string receiptLong: "\uef6e"
    readonly property string refresh: "\ue5d5"
    readonly property string shield: "\ue9e0"
    readonly property string sort: "\ue164"
    readonly property string swapVert: "\ue8d5"
    readonly property string verifiedUser: "\ue8e8"
    readonly property string wallet: "\ue850"

    // The icon of a plan (Plan::Icon: globe, bolt, diamond).
    function planGlyph(icon) {
        return icon === 1 ? bolt : icon === 2 ? diamond : publicGlobe
    }
}
