#pragma once

#include "theme/app_palette.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class AppState;
class QQmlEngine;
class QJSEngine;

// The application theme for one theme id and brightness: the palette and the
// fixed text, bar and divider colours the views use.
struct AppThemeData
{
    Brightness brightness = Brightness::light;
    AppPalette palette;
    QColor bodyText;
    QColor headlineText;
    QColor hintText; // input hints and prefix icons, unselected navigation items
    QColor navigationBackground;
    QColor messageBarBackground;
    QColor divider;
    // Cards and panels: white in the light variant; in the dark one a raised
    // surface, lighter than the page under it.
    QColor card;
    // Secondary text (captions, unselected chips) and faint text (empty states, meta lines).
    QColor mutedText;
    QColor faintText;
    // The mark of an unselected choice (empty radio, empty check circle, idle status dot).
    QColor idleMark;
    // Edges of cards, inputs and outlined buttons: the palette's border in the
    // light variant, a light hairline in the dark one (visible on raised cards).
    QColor outline;
    // The two layers of the soft card shadow: tinted in light, plain dark in dark.
    QColor shadowFar;
    QColor shadowNear;
    // Labels and icons drawn on a primary fill.
    QColor onPrimary;
    // Destructive actions (the stop button's label).
    QColor danger;

    AppThemeData lerp(const AppThemeData &other, double t) const;
    bool operator==(const AppThemeData &) const = default;
};

AppThemeData buildAppTheme(AppThemeId themeId, Brightness brightness);

// WCAG 2 relative luminance and contrast ratio (1 to 21) of opaque colours.
double relativeLuminance(const QColor &color);
double contrastRatio(const QColor &a, const QColor &b);
// White or near-black ink, whichever contrasts more with `fill`.
QColor readableOn(const QColor &fill);

// What QML sees as the singleton `Theme`: the current theme's colours, animated
// over 200 ms whenever the chosen theme or the system's light/dark mode changes.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON

    Q_PROPERTY(QString themeId READ themeIdText NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor primaryDeep READ primaryDeep NOTIFY changed)
    Q_PROPERTY(QColor primaryTint READ primaryTint NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryTint READ secondaryTint NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor mutedSurface READ mutedSurface NOTIFY changed)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY changed)
    Q_PROPERTY(QColor contentBackground READ contentBackground NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QColor backgroundTop READ backgroundTop NOTIFY changed)
    Q_PROPERTY(QColor backgroundMiddle READ backgroundMiddle NOTIFY changed)
    Q_PROPERTY(QColor backgroundBottom READ backgroundBottom NOTIFY changed)
    Q_PROPERTY(QColor panelTop READ panelTop NOTIFY changed)
    Q_PROPERTY(QColor panelBottom READ panelBottom NOTIFY changed)
    Q_PROPERTY(QColor bodyText READ bodyText NOTIFY changed)
    Q_PROPERTY(QColor headlineText READ headlineText NOTIFY changed)
    Q_PROPERTY(QColor hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QColor navigationBackground READ navigationBackground NOTIFY changed)
    Q_PROPERTY(QColor messageBarBackground READ messageBarBackground NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger NOTIFY changed)
    Q_PROPERTY(QColor shadowNear READ shadowNear NOTIFY changed)
    Q_PROPERTY(QColor shadowFar READ shadowFar NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor idleMark READ idleMark NOTIFY changed)
    Q_PROPERTY(QColor faintText READ faintText NOTIFY changed)
    Q_PROPERTY(QColor mutedText READ mutedText NOTIFY changed)
    // States as text and badges: paid or done, waiting, closed or inactive.
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor warning READ warning NOTIFY changed)
    Q_PROPERTY(QColor neutral READ neutral NOTIFY changed)
    // One radius scale: small pieces (badges, tooltips, inner boxes), controls
    // (buttons, chips, message bar), input fields, cards and panels, the large
    // section cards; pills round fully (height / 2).
    Q_PROPERTY(int radiusSmall READ radiusSmall CONSTANT)
    Q_PROPERTY(int radiusControl READ radiusControl CONSTANT)
    Q_PROPERTY(int radiusField READ radiusField CONSTANT)
    Q_PROPERTY(int radiusCard READ radiusCard CONSTANT)
    Q_PROPERTY(int radiusSection READ radiusSection CONSTANT)
    // One selected style for every choice (node rows, plan cards, tabs, chips,
    // the sidebar): the primary tint as fill, a primary edge, the label in the
    // accent colour.
    Q_PROPERTY(QColor selectedFill READ primaryTint NOTIFY changed)
    Q_PROPERTY(QColor selectedEdge READ primary NOTIFY changed)
    Q_PROPERTY(QColor selectedText READ accent NOTIFY changed)
    Q_PROPERTY(qreal selectedEdgeWidth READ selectedEdgeWidth CONSTANT)
    // One spacing scale: 4, 8, 12, 16, 24.
    Q_PROPERTY(int spaceXs READ spaceXs CONSTANT)
    Q_PROPERTY(int spaceS READ spaceS CONSTANT)
    Q_PROPERTY(int spaceM READ spaceM CONSTANT)
    Q_PROPERTY(int spaceL READ spaceL CONSTANT)
    Q_PROPERTY(int spaceXl READ spaceXl CONSTANT)

public:
    // Follows `state`'s theme id (the scope's state when none is given).
    // Not default-constructible, so that QML builds it through create() with the state.
    explicit AppTheme(AppState *state, QObject *parent = nullptr);

    static AppTheme *create(QQmlEngine *, QJSEngine *);

    const AppThemeData &current() const { return m_current; }
    const AppThemeData &target() const { return m_target; }
    void setBrightness(Brightness brightness);
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }

    // Fixed semantic colours, in the shade of the given brightness; a negative
    // latency means "not measured". Bindings pass `Theme.dark`, so that they
    // follow a switch of brightness; without it the current one is used.
    Q_INVOKABLE static QColor latencyColor(int ms, bool dark);
    Q_INVOKABLE QColor latencyColor(int ms) const { return latencyColor(ms, dark()); }
    Q_INVOKABLE static QColor loadColor(const QString &label, bool dark);
    Q_INVOKABLE QColor loadColor(const QString &label) const { return loadColor(label, dark()); }
    Q_INVOKABLE static QColor loadBgColor(const QString &label, bool dark);
    Q_INVOKABLE QColor loadBgColor(const QString &label) const { return loadBgColor(label, dark()); }
    Q_INVOKABLE static QColor glowColor(const QColor &color);
    // The classes as text and bars on cards and selected rows (readable shades).
    Q_INVOKABLE static QColor latencyTextColor(int ms, bool dark);
    Q_INVOKABLE static QColor loadTextColor(const QString &label, bool dark);

    QString themeIdText() const { return AppThemeIds::storedId(m_current.palette.themeId); }
    bool dark() const { return m_target.brightness == Brightness::dark; }
    QColor primary() const { return m_current.palette.primary; }
    QColor primaryDeep() const { return m_current.palette.primaryDeep; }
    QColor primaryTint() const { return m_current.palette.primaryTint; }
    QColor accent() const { return m_current.palette.accent; }
    QColor secondary() const { return m_current.palette.secondary; }
    QColor secondaryTint() const { return m_current.palette.secondaryTint; }
    QColor surface() const { return m_current.palette.surface; }
    QColor mutedSurface() const { return m_current.palette.mutedSurface; }
    QColor windowBackground() const { return m_current.palette.windowBackground; }
    QColor contentBackground() const { return m_current.palette.contentBackground; }
    QColor border() const { return m_current.palette.border; }
    QColor backgroundTop() const { return m_current.palette.backgroundGradient[0]; }
    QColor backgroundMiddle() const { return m_current.palette.backgroundGradient[1]; }
    QColor backgroundBottom() const { return m_current.palette.backgroundGradient[2]; }
    QColor panelTop() const { return m_current.palette.panelGradient[0]; }
    QColor panelBottom() const { return m_current.palette.panelGradient[1]; }
    QColor bodyText() const { return m_current.bodyText; }
    QColor headlineText() const { return m_current.headlineText; }
    QColor hintText() const { return m_current.hintText; }
    QColor navigationBackground() const { return m_current.navigationBackground; }
    QColor messageBarBackground() const { return m_current.messageBarBackground; }
    QColor divider() const { return m_current.divider; }
    QColor card() const { return m_current.card; }
    QColor onPrimary() const { return m_current.onPrimary; }
    QColor danger() const { return m_current.danger; }
    QColor shadowNear() const { return m_current.shadowNear; }
    QColor shadowFar() const { return m_current.shadowFar; }
    QColor outline() const { return m_current.outline; }
    QColor idleMark() const { return m_current.idleMark; }
    QColor faintText() const { return m_current.faintText; }
    QColor mutedText() const { return m_current.mutedText; }
    QColor success() const;
    QColor warning() const;
    QColor neutral() const;
    static int radiusSmall() { return 8; }
    static int radiusControl() { return 14; }
    static int radiusField() { return 18; }
    static int radiusCard() { return 24; }
    static int radiusSection() { return 32; }
    static qreal selectedEdgeWidth() { return 1.5; }
    static int spaceXs() { return 4; }
    static int spaceS() { return 8; }
    static int spaceM() { return 12; }
    static int spaceL() { return 16; }
    static int spaceXl() { return 24; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retarget();

    QPointer<AppState> m_state;
    Brightness m_brightness;
    AppThemeData m_from;
    AppThemeData m_current;
    AppThemeData m_target;
    QVariantAnimation m_animation;
};

// The system's light/dark preference. VEYRA_COLOR_SCHEME=light|dark overrides it.
Brightness systemBrightness();
