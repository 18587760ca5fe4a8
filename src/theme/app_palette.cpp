/*
 * Holds the colours of two themes in two brightnesses and mixes palettes for animation. resolve
 * picks one of four constant palettes, each built on first use, and returns a copy that the caller
 * may change freely. AppPalette::lerp passes each colour pair to lerpColor, which works on single
 * channels. colour and roleName translate the same role into a value and a name, and must cover
 * the same roles.
 */
#include "theme/app_palette.h"

namespace {

// The values are matched to AppPalette's fields by position: the id, then primary to
// secondaryTint, surface to border, and the two gradients. Nearly all are QColor, so two swapped
// values still compile, and a field inserted in the struct shifts those after it in all four
// palettes.
const AppPalette &defaultLight()
{
    static const AppPalette palette{
        AppThemeId::orlivo,
        argb(0xFF18181B), argb(0xFF09090B), argb(0x1A18181B), argb(0xFF09090B), argb(0xFF3F3F46), argb(0x143F3F46),
        argb(0xFFFFFFFF), argb(0xFFF4F5F7), argb(0xFFF4F4F5), argb(0xFFFAFAFA), argb(0xFFE4E4E7),
        {argb(0xFFFAFBFC), argb(0xFFF6F7F9), argb(0xFFF2F3F5)},
        {argb(0xFFFFFFFF), argb(0xFFF4F4F5)},
    };
    return palette;
}

const AppPalette &defaultDark()
{
    // The primary is near-white here, so a label on it cannot be white; buildAppTheme picks the
    // label colour by contrast for this reason.
    static const AppPalette palette{
        AppThemeId::orlivo,
        argb(0xFFFAFAFA), argb(0xFFD4D4D8), argb(0x24FAFAFA), argb(0xFFFAFAFA), argb(0xFFA1A1AA), argb(0x1FA1A1AA),
        argb(0xFF121214), argb(0xFF1F1F23), argb(0xFF161618), argb(0xFF1B1B1E), argb(0xFF2C2C31),
        {argb(0xFF131316), argb(0xFF0F0F11), argb(0xFF0B0B0D)},
        {argb(0xFF1A1A1D), argb(0xFF121214)},
    };
    return palette;
}

const AppPalette &brightLight()
{
    static const AppPalette palette{
        AppThemeId::bright,
        // The brand green as fills with white labels, marks and text on white
        // reads at 4.5:1 only in this deeper shade (0xFF20C978 gave 2.2:1);
        // the tint keeps the bright hue.
        argb(0xFF0B7D4E), argb(0xFF086640), argb(0x2620C978), argb(0xFF0A6B43), argb(0xFF1E8FE8), argb(0x1F1E8FE8),
        argb(0xFFF8FBFF), argb(0xFFF1F6FA), argb(0xFFEFF7FF), argb(0xFFFBFDFF), argb(0xFFD8E8F3),
        {argb(0xFFFCFEFF), argb(0xFFF4FAFF), argb(0xFFEFFAF4)},
        {argb(0xFFF9FCFF), argb(0xFFEAF5FF)},
    };
    return palette;
}

const AppPalette &brightDark()
{
    // Both tints are their base colour with a lower alpha: 0x2A2FD588 is the primary at 42 of 255,
    // about 16 %. A new primary therefore needs its tint changed too.
    static const AppPalette palette{
        AppThemeId::bright,
        argb(0xFF2FD588), argb(0xFF1FAE6C), argb(0x2A2FD588), argb(0xFF4FE3A0), argb(0xFF4FA8F0), argb(0x244FA8F0),
        argb(0xFF0E1418), argb(0xFF18222A), argb(0xFF111A20), argb(0xFF152027), argb(0xFF24323C),
        {argb(0xFF101A20), argb(0xFF0C151B), argb(0xFF0A1216)},
        {argb(0xFF142029), argb(0xFF0E1418)},
    };
    return palette;
}

} // namespace

// t is not clamped, so callers keep it between 0 and 1. Alpha 0x1A to 0x24 at 0.5 gives 31,
// halfway between 26 and 36.
QColor lerpColor(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

AppPalette AppPalette::lerp(const AppPalette &other, double t) const
{
    // Starts from a default palette, so a colour field added to the struct but not mixed here
    // would be an invalid QColor during every animation.
    AppPalette mixed;
    // An id cannot be mixed; exactly 0.5 already takes the other one.
    mixed.themeId = t >= 0.5 ? other.themeId : themeId;
    mixed.primary = lerpColor(primary, other.primary, t);
    mixed.primaryDeep = lerpColor(primaryDeep, other.primaryDeep, t);
    mixed.primaryTint = lerpColor(primaryTint, other.primaryTint, t);
    mixed.accent = lerpColor(accent, other.accent, t);
    mixed.secondary = lerpColor(secondary, other.secondary, t);
    mixed.secondaryTint = lerpColor(secondaryTint, other.secondaryTint, t);
    mixed.surface = lerpColor(surface, other.surface, t);
    mixed.mutedSurface = lerpColor(mutedSurface, other.mutedSurface, t);
    mixed.windowBackground = lerpColor(windowBackground, other.windowBackground, t);
    mixed.contentBackground = lerpColor(contentBackground, other.contentBackground, t);
    mixed.border = lerpColor(border, other.border, t);
    for (size_t i = 0; i < backgroundGradient.size(); ++i)
        mixed.backgroundGradient[i] = lerpColor(backgroundGradient[i], other.backgroundGradient[i], t);
    for (size_t i = 0; i < panelGradient.size(); ++i)
        mixed.panelGradient[i] = lerpColor(panelGradient[i], other.panelGradient[i], t);
    return mixed;
}

namespace AppPalettes {

// Only bright is tested, so every other id gets the orlivo colours, including one added to the
// enum later.
AppPalette resolve(AppThemeId themeId, Brightness brightness)
{
    const bool dark = brightness == Brightness::dark;
    if (themeId == AppThemeId::bright)
        return dark ? brightDark() : brightLight();
    return dark ? defaultDark() : defaultLight();
}

} // namespace AppPalettes

QColor AppPalette::colour(PaletteRole role) const
{
    // Without a default label, a compiler that checks enum switches can report a role that was
    // added but not handled.
    switch (role) {
    case PaletteRole::primary:
        return primary;
    case PaletteRole::secondary:
        return secondary;
    case PaletteRole::primaryTint:
        return primaryTint;
    case PaletteRole::secondaryTint:
        return secondaryTint;
    }
    // Reached only for a value outside the listed roles; roleName falls back to the same role, so
    // name and colour still agree.
    return primary;
}

QString AppPalette::roleName(PaletteRole role)
{
    // The strings are looked up as QML property names, so renaming a property there means changing
    // its string here.
    switch (role) {
    case PaletteRole::primary:
        return QStringLiteral("primary");
    case PaletteRole::secondary:
        return QStringLiteral("secondary");
    case PaletteRole::primaryTint:
        return QStringLiteral("primaryTint");
    case PaletteRole::secondaryTint:
        return QStringLiteral("secondaryTint");
    }
    return QStringLiteral("primary");
}
