pragma Singleton
import QtQuick
import Veyra

// Icon code points (Material icon font) and the few derived colours of the
// profile, ticket, invite and agent screens.
QtObject {
    readonly property string add: "\ue145"
    readonly property string send: "\ue163"
    readonly property string share: "\ue80d"
    readonly property string link: "\ue157"
    readonly property string copy: "\ue14d"
    readonly property string arrowForward: "\ue5c8"
    readonly property string appRegistration: "\uef40"
    readonly property string groupAdd: "\ue7f0"
    readonly property string pieChart: "\ue6c4"
    readonly property string palette: "\ue40a"
    readonly property string logout: "\ue9ba"
    readonly property string calendar: "\ue935"
    readonly property string shield: "\ue8e8"
    readonly property string person: "\ue7fd"
    readonly property string check: "\ue5ca"
    readonly property string premium: "\ue7af"

    // Text and icons on the primary gradient: dark where the palette's primary is light.
    readonly property color onPrimary: Theme.onPrimary
    readonly property color onAccent: Theme.accent.hslLightness > 0.6 ? "#18181B" : "#FFFFFF"
    // The grey of secondary labels, lighter on dark surfaces so that it stays readable.
    readonly property color secondaryText: Theme.mutedText
    readonly property color faintText: Theme.faintText
}
