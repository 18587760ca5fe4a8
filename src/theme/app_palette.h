#pragma once

#include "theme/app_theme_id.h"

#include <QColor>
#include <array>

enum class Brightness { light, dark };

inline Brightness brightnessOf(bool dark)
{
    return dark ? Brightness::dark : Brightness::light;
}

// A colour written as 0xAARRGGBB.
inline QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// Palette colours that other data refers to by their role (the profile menu's icons).
enum class PaletteRole { primary, secondary, primaryTint, secondaryTint };

// The colours of one theme in one brightness. Immutable; `lerp` mixes two
// palettes while the theme animates.
struct AppPalette
{
    AppThemeId themeId = AppThemeId::orlivo;
    QColor primary;
    QColor primaryDeep;
    QColor primaryTint;
    QColor accent;
    QColor secondary;
    QColor secondaryTint;
    QColor surface;
    QColor mutedSurface;
    QColor windowBackground;
    QColor contentBackground;
    QColor border;
    std::array<QColor, 3> backgroundGradient;
    std::array<QColor, 2> panelGradient;

    std::array<QColor, 2> primaryGradient() const { return {primary, primaryDeep}; }
    QColor colour(PaletteRole role) const;
    // The role's name, which is also its property name on the QML `Theme`.
    static QString roleName(PaletteRole role);
    // Every colour mixed linearly at t; the theme id switches at the midpoint.
    AppPalette lerp(const AppPalette &other, double t) const;
    bool operator==(const AppPalette &) const = default;
};

// Linear mix of two colours, channel by channel including alpha.
QColor lerpColor(const QColor &from, const QColor &to, double t);

namespace AppPalettes {
AppPalette resolve(AppThemeId themeId, Brightness brightness);
}
