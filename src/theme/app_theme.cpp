/*
 * Builds the full set of theme colours and fades from the shown set to a new one. A change of the
 * app state or of the system palette ends in retarget, which builds the new target and starts the
 * animation. Each tick mixes m_from and m_target into m_current and emits changed, and the end
 * sets m_current to the target itself. The luminance helpers serve the choice of a label colour on
 * a primary fill. Success, warning and neutral colours are not animated: they follow the target's
 * brightness at once.
 */
#include "theme/app_theme.h"

#include "app/app_scope.h"
#include "state/app_state.h"
#include "theme/app_colors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>


// The WCAG relative luminance: 0 for black, 1 for white, as the three weights add up to 1. Alpha
// is ignored, so a translucent colour is rated as if it were opaque.
double relativeLuminance(const QColor &color)
{
    // Undoes the sRGB gamma before weighting; the darkest values lie on the curve's linear part.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Lighter over darker, so the argument order does not matter. The result runs from 1 to 21,
    // since white on black is 1.05 / 0.05.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A tie goes to white. On the dark orlivo primary 0xFFFAFAFA white reaches only about 1.04 and ink
// about 19, so ink is taken.
QColor readableOn(const QColor &fill)
{
    const QColor white = argb(0xFFFFFFFF);
    const QColor ink = argb(0xFF09090B);
    return contrastRatio(white, fill) >= contrastRatio(ink, fill) ? white : ink;
}

AppThemeData AppThemeData::lerp(const AppThemeData &other, double t) const
{
    // Every colour needs its own line here; one left out would hold its initial value while the
    // theme fades and jump at the end.
    AppThemeData mixed;
    mixed.brightness = t >= 0.5 ? other.brightness : brightness;
    mixed.palette = palette.lerp(other.palette, t);
    mixed.bodyText = lerpColor(bodyText, other.bodyText, t);
    mixed.headlineText = lerpColor(headlineText, other.headlineText, t);
    mixed.hintText = lerpColor(hintText, other.hintText, t);
    mixed.navigationBackground = lerpColor(navigationBackground, other.navigationBackground, t);
    mixed.messageBarBackground = lerpColor(messageBarBackground, other.messageBarBackground, t);
    mixed.divider = lerpColor(divider, other.divider, t);
    mixed.card = lerpColor(card, other.card, t);
    mixed.mutedText = lerpColor(mutedText, other.mutedText, t);
    mixed.faintText = lerpColor(faintText, other.faintText, t);
    mixed.idleMark = lerpColor(idleMark, other.idleMark, t);
    mixed.outline = lerpColor(outline, other.outline, t);
    mixed.shadowFar = lerpColor(shadowFar, other.shadowFar, t);
    mixed.shadowNear = lerpColor(shadowNear, other.shadowNear, t);
    mixed.onPrimary = lerpColor(onPrimary, other.onPrimary, t);
    mixed.danger = lerpColor(danger, other.danger, t);
    return mixed;
}

AppThemeData buildAppTheme(AppThemeId themeId, Brightness brightness)
{
    const bool light = brightness == Brightness::light;
    AppThemeData theme;
    theme.brightness = brightness;
    // Set before outline and onPrimary, which both read the palette.
    theme.palette = AppPalettes::resolve(themeId, brightness);
    theme.bodyText = argb(light ? 0xFF3A3A3C : 0xFFD4D4D8);
    theme.headlineText = argb(light ? 0xFF1C1C1E : 0xFFFAFAFA);
    theme.hintText = argb(light ? 0xFF9A9AA0 : 0xFF8B8B93);
    theme.navigationBackground = argb(light ? 0xFFFFFFFF : 0xFF1A1A1D);
    theme.messageBarBackground = argb(light ? 0xFF1C1C1E : 0xFF2A2A2E);
    // 12 % white is alpha 31 (30.6 rounded), so the line shows on any dark surface under it.
    theme.divider = light ? argb(0x173C3C50) : QColor(255, 255, 255, qRound(255 * 0.12));
    // Dark: a raised card is lighter than the page and the content area under it.
    theme.card = light ? argb(0xFFFFFFFF) : argb(themeId == AppThemeId::bright ? 0xFF1C2A33 : 0xFF242428);
    theme.mutedText = argb(light ? 0xFF6B6B70 : 0xFFB4B4BC);
    // The Parts' light greys (0xFF8E8E93, 0xFF9A9AA0) read at under 3.5:1 on white: text takes a darker one.
    theme.faintText = argb(light ? 0xFF6E6E73 : 0xFF9C9CA6);
    theme.idleMark = argb(light ? 0xFF8E8E93 : 0xFF8B8B95);
    theme.outline = light ? theme.palette.border : QColor(255, 255, 255, qRound(255 * 0.16));
    theme.shadowFar = argb(light ? 0x171E5F8C : 0x59000000);
    theme.shadowNear = argb(light ? 0x0A14BC75 : 0x33000000);
    // The light variants label primary fills in white; a dark variant's primary
    // can be near-white, so it takes whichever of white and ink reads better.
    theme.onPrimary = light ? argb(0xFFFFFFFF) : readableOn(theme.palette.primary);
    theme.danger = argb(light ? 0xFFD32F25 : 0xFFFF6B61);
    return theme;
}

Brightness systemBrightness()
{
    // Overrides the system in either letter case; any other value is ignored. It is read on each
    // call, so a later palette change cannot undo it.
    const QByteArray forced = qgetenv("VEYRA_COLOR_SCHEME").toLower();
    if (forced == "dark")
        return Brightness::dark;
    if (forced == "light")
        return Brightness::light;
    // Qt 6.4 has no colour-scheme query; the platform palette follows the system mode.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so 128 splits it in the middle: a window colour of 0xFF202020
    // has 32 and counts as dark.
    return window.lightness() < 128 ? Brightness::dark : Brightness::light;
}

AppTheme::AppTheme(AppState *state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_brightness(systemBrightness())
{
    // The state may be null; the theme then stays orlivo and follows only brightness changes.
    const AppThemeId themeId = m_state ? m_state->themeId() : AppThemeId::orlivo;
    m_target = buildAppTheme(themeId, m_brightness);
    // All three sets start equal, so the first frame shows the final colours without a fade.
    m_current = m_target;
    m_from = m_target;

    m_animation.setDuration(200);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // Mixes from the fixed m_from, not from the previous m_current, so the steps do not
        // compound.
        m_current = m_from.lerp(m_target, value.toDouble());
        Q_EMIT changed();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_current = m_target;
        Q_EMIT changed();
    });

    if (m_state)
        connect(m_state, &AppState::changed, this, &AppTheme::retarget);
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    // Views built alone (component tests) have no state: the default theme then.
    auto *theme = new AppTheme(AppScope::current());
    // The object has no parent, so the QML engine is made its owner and deletes it.
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::JavaScriptOwnership);
    return theme;
}

void AppTheme::setBrightness(Brightness brightness)
{
    if (m_brightness == brightness)
        return;
    // Stored first, because retarget reads it.
    m_brightness = brightness;
    retarget();
}

bool AppTheme::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application sees the events of all its objects, hence the check of the
    // receiver. The event is passed on afterwards, so others still get it.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        setBrightness(systemBrightness());
    return QObject::eventFilter(watched, event);
}

void AppTheme::retarget()
{
    // Without a state the id comes from the target, since the id in m_current lags behind until
    // the midpoint of a fade.
    const AppThemeId themeId = m_state ? m_state->themeId() : m_target.palette.themeId;
    AppThemeData next = buildAppTheme(themeId, m_brightness);
    // The state's changed signal need not concern the theme. Without this check, each unrelated
    // change would restart the fade.
    if (next == m_target)
        return;
    // Starts from what is on screen, so a switch interrupted at 40 % goes on from that mix without
    // a jump.
    m_from = m_current;
    m_target = std::move(next);
    // start() does nothing on a running animation, so it is stopped first to begin again at 0.
    // Both ends are already set, as starting may tick at once.
    m_animation.stop();
    m_animation.start();
}

QColor AppTheme::latencyColor(int ms, bool dark)
{
    // A plain int cannot be absent, so a negative value stands for no measurement and gives grey.
    return AppColors::latencyColor(ms < 0 ? std::nullopt : std::optional<int>(ms), brightnessOf(dark));
}

QColor AppTheme::loadColor(const QString &label, bool dark)
{
    return AppColors::loadColor(label, brightnessOf(dark));
}

QColor AppTheme::loadBgColor(const QString &label, bool dark)
{
    return AppColors::loadBgColor(label, brightnessOf(dark));
}

QColor AppTheme::latencyTextColor(int ms, bool dark)
{
    // Differs from latencyColor only in light: 250 gives 0xFF8A5100 here, but 0xFFFF9F0A there.
    return AppColors::latencyTextColor(ms < 0 ? std::nullopt : std::optional<int>(ms), brightnessOf(dark));
}

QColor AppTheme::loadTextColor(const QString &label, bool dark)
{
    return AppColors::loadTextColor(label, brightnessOf(dark));
}

QColor AppTheme::success() const
{
    // Reads the target, so the shade changes when a fade starts; m_current's brightness would
    // switch only at its midpoint.
    return AppColors::successText(m_target.brightness);
}

QColor AppTheme::warning() const
{
    return AppColors::warningText(m_target.brightness);
}

QColor AppTheme::neutral() const
{
    return AppColors::neutralText(m_target.brightness);
}

QColor AppTheme::glowColor(const QColor &color)
{
    // Only the colour is handed on; the offset and blur of the glow are dropped.
    return AppShadows::glow(color).color;
}
