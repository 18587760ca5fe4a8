/*
 * Maps a plan's accent to a theme colour; the QML entry point packs its loose arguments into a
 * palette and calls the same rule.
 */
#include "components/plan_display.h"

#include "models/plan.h"

namespace PlanDisplayRules {

QColor themeAccent(const QColor &planAccent, const AppPalette &palette)
{
    const bool bright = palette.themeId == AppThemeId::bright;
    // The match includes alpha, so a built-in accent at another opacity falls through to the
    // default unchanged.
    switch (planAccent.rgba()) {
    case Plan::kAccentZinc: return bright ? palette.secondary : palette.primary;
    case Plan::kAccentInk: return palette.primary;
    case Plan::kAccentSlate: return bright ? QColor::fromRgba(0xFF6D5DFC) : palette.primaryDeep;
    default: return planAccent;
    }
}

} // namespace PlanDisplayRules

QColor PlanDisplay::themeAccent(const QColor &planAccent, const QString &themeId, const QColor &primary,
                                const QColor &primaryDeep, const QColor &secondary)
{
    // Only the fields the rule reads are filled in.
    AppPalette palette;
    palette.themeId = AppThemeIds::parse(themeId);
    palette.primary = primary;
    palette.primaryDeep = primaryDeep;
    palette.secondary = secondary;
    return PlanDisplayRules::themeAccent(planAccent, palette);
}
