// Every theme and light/dark variant keeps the component colour pairs readable
// (WCAG 2: 4.5 for body text, 3 for large text and icons).
#include "data/fake_menu.h"
#include "theme/app_colors.h"
#include "theme/app_theme.h"

#include <QTest>

namespace {

QColor over(const QColor &fill, const QColor &base);

QColor colourNamed(const AppThemeData &theme, const QByteArray &name)
{
    const AppPalette &p = theme.palette;
    // Surfaces as the views compose them.
    if (name == "selectedRow") return over(p.primaryTint, theme.card); // node rows, chips, list rows
    // The one selected style (the tint) in the sidebar and on the billing switch's track.
    if (name == "selectedNav") return over(p.primaryTint, p.panelGradient[0]);
    if (name == "selectedOnMuted") return over(p.primaryTint, p.mutedSurface);
    if (name == "pageTop") return p.backgroundGradient[0];
    if (name == "pageBottom") return p.backgroundGradient[2];
    if (name == "panelTop") return p.panelGradient[0];
    if (name == "panelBottom") return p.panelGradient[1];
    if (name == "messageBar") return theme.messageBarBackground;
    if (name == "white") return QColor(Qt::white);
    if (name == "mutedText") return theme.mutedText;
    if (name == "faintText") return theme.faintText;
    if (name == "hintText") return theme.hintText;
    if (name == "idleMark") return theme.idleMark;
    if (name == "outline") return over(theme.outline, theme.card);
    if (name == "divider") return over(theme.divider, theme.card);
    if (name == "headlineText") return theme.headlineText;
    if (name == "bodyText") return theme.bodyText;
    if (name == "card") return theme.card;
    if (name == "onPrimary") return theme.onPrimary;
    if (name == "danger") return theme.danger;
    if (name == "primary") return p.primary;
    if (name == "primaryDeep") return p.primaryDeep;
    if (name == "success") return AppColors::successText(theme.brightness);
    if (name == "warning") return AppColors::warningText(theme.brightness);
    if (name == "neutral") return AppColors::neutralText(theme.brightness);
    // A state badge: its text colour at 12 % over the card.
    if (name == "successBadge" || name == "warningBadge" || name == "neutralBadge" || name == "accentBadge") {
        QColor fill = colourNamed(theme, name.chopped(5));
        fill.setAlphaF(0.12);
        return over(fill, theme.card);
    }
    if (name == "accent") return p.accent;
    if (name == "contentBackground") return p.contentBackground;
    if (name == "windowBackground") return p.windowBackground;
    if (name == "mutedSurface") return p.mutedSurface;
    if (name == "navigationBackground") return theme.navigationBackground;
    qFatal("unknown colour %s", name.constData());
}

struct Pair
{
    const char *foreground;
    const char *background;
    double minimum;
};

// Pairs the views draw in every variant: text at 4.5, marks of a control's
// state (empty radios and check circles, idle status dots) at 3.
const Pair kEveryVariant[] = {
    {"headlineText", "card", 4.5},
    {"bodyText", "card", 4.5},
    {"headlineText", "contentBackground", 4.5},
    {"bodyText", "contentBackground", 4.5},
    {"headlineText", "windowBackground", 4.5},
    {"bodyText", "mutedSurface", 4.5},
    {"headlineText", "navigationBackground", 4.5},
    {"danger", "card", 4.5},
    // Page headers on the page gradient, node names on a selected row, the sidebar.
    {"headlineText", "pageTop", 4.5},
    {"headlineText", "pageBottom", 4.5},
    {"headlineText", "selectedRow", 4.5},
    {"headlineText", "panelBottom", 4.5},
    {"bodyText", "pageBottom", 4.5},
    // Captions, subtitles, unselected chips and tabs, the billing switch.
    {"mutedText", "card", 4.5},
    {"mutedText", "contentBackground", 4.5},
    {"mutedText", "windowBackground", 4.5},
    {"mutedText", "mutedSurface", 4.5},
    {"mutedText", "pageBottom", 4.5},
    {"mutedText", "panelBottom", 4.5},
    // Meta lines, ticket numbers, empty states, a disabled command's label on its muted fill.
    {"faintText", "card", 4.5},
    {"faintText", "contentBackground", 4.5},
    {"faintText", "mutedSurface", 4.5},
    {"faintText", "pageBottom", 4.5},
    // The message bar's text.
    {"white", "messageBar", 4.5},
    // States in badges: paid (success), waiting (amber), closed (grey), answered (accent).
    {"success", "successBadge", 4.5},
    {"warning", "warningBadge", 4.5},
    {"neutral", "neutralBadge", 4.5},
    {"accent", "accentBadge", 4.5},
    {"success", "card", 4.5},
    {"danger", "contentBackground", 4.5},
    // Unselected marks: empty radio and check circle, idle status dot.
    {"idleMark", "card", 3.0},
    {"idleMark", "contentBackground", 3.0},
};

// The brand colours as text, marks and fills with labels, in every variant
// (the bright theme's light green included).
const Pair kBrandColours[] = {
    {"accent", "card", 4.5},
    {"accent", "selectedRow", 4.5},
    {"accent", "selectedNav", 4.5},
    {"accent", "selectedOnMuted", 4.5},
    {"primary", "selectedNav", 3.0},
    {"accent", "contentBackground", 4.5},
    {"primary", "card", 3.0},
    {"primary", "selectedRow", 3.0},
    {"primary", "contentBackground", 3.0},
    {"onPrimary", "primary", 4.5},
    {"onPrimary", "primaryDeep", 4.5},
};

// `fill` laid over `base`, as a translucent badge or tile is drawn on a card.
QColor over(const QColor &fill, const QColor &base)
{
    const double a = fill.alphaF();
    return QColor::fromRgbF(fill.redF() * a + base.redF() * (1 - a), fill.greenF() * a + base.greenF() * (1 - a),
                            fill.blueF() * a + base.blueF() * (1 - a));
}

} // namespace

class TestThemeContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contrastRatioMatchesKnownValues()
    {
        QCOMPARE(qRound(contrastRatio(Qt::black, Qt::white) * 10), 210);
        QCOMPARE(contrastRatio(Qt::white, Qt::white), 1.0);
        QCOMPARE(readableOn(QColor(0xFA, 0xFA, 0xFA)), QColor::fromRgba(0xFF09090B));
        QCOMPARE(readableOn(QColor(0x18, 0x18, 0x1B)), QColor(Qt::white));
    }

    void pairsAreReadable_data()
    {
        QTest::addColumn<int>("themeId");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QByteArray>("foreground");
        QTest::addColumn<QByteArray>("background");
        QTest::addColumn<double>("minimum");
        for (const AppThemeId themeId : {AppThemeId::orlivo, AppThemeId::bright}) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                const QByteArray variant = AppThemeIds::storedId(themeId).toLatin1()
                    + (brightness == Brightness::dark ? "/dark" : "/light");
                const auto add = [&](const Pair &pair) {
                    QTest::addRow("%s %s on %s", variant.constData(), pair.foreground, pair.background)
                        << int(themeId) << int(brightness) << QByteArray(pair.foreground)
                        << QByteArray(pair.background) << pair.minimum;
                };
                for (const Pair &pair : kEveryVariant)
                    add(pair);
                for (const Pair &pair : kBrandColours)
                    add(pair);
            }
        }
    }

    void pairsAreReadable()
    {
        QFETCH(int, themeId);
        QFETCH(int, brightness);
        QFETCH(QByteArray, foreground);
        QFETCH(QByteArray, background);
        QFETCH(double, minimum);
        const AppThemeData theme = buildAppTheme(AppThemeId(themeId), Brightness(brightness));
        const double ratio = contrastRatio(colourNamed(theme, foreground), colourNamed(theme, background));
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("contrast %1 < %2").arg(ratio, 0, 'f', 2).arg(minimum)));
    }

    // Latency and load classes as the node rows, tiles and badges draw them
    // (text and bars), in both variants: on the card, on a selected row, and
    // a load's text on its badge fill over either.
    void semanticColoursRead_data()
    {
        QTest::addColumn<int>("themeId");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("fill"); // laid over the surface; transparent: the surface alone
        const QList<std::pair<const char *, std::optional<int>>> latencies{{"fast", 80}, {"slow", 250}, {"very slow", 900}, {"none", std::nullopt}};
        const QStringList loads{"低负载 10%", "中负载 62%", "高负载 91%", "未测速"};
        for (const AppThemeId themeId : {AppThemeId::orlivo, AppThemeId::bright}) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                const QByteArray variant = AppThemeIds::storedId(themeId).toLatin1()
                    + (brightness == Brightness::dark ? "/dark " : "/light ");
                for (const auto &[name, ms] : latencies)
                    QTest::addRow("%s latency %s", variant.constData(), name)
                        << int(themeId) << int(brightness) << AppColors::latencyTextColor(ms, brightness) << QColor(Qt::transparent);
                for (const QString &load : loads)
                    QTest::addRow("%s load %s", variant.constData(), qPrintable(load))
                        << int(themeId) << int(brightness) << AppColors::loadTextColor(load, brightness)
                        << AppColors::loadBgColor(load, brightness);
            }
        }
    }

    void semanticColoursRead()
    {
        QFETCH(int, themeId);
        QFETCH(int, brightness);
        QFETCH(QColor, colour);
        QFETCH(QColor, fill);
        const AppThemeData theme = buildAppTheme(AppThemeId(themeId), Brightness(brightness));
        const QColor selectedRow = over(theme.palette.primaryTint, theme.card);
        for (const QColor &background : {theme.card, theme.palette.mutedSurface, selectedRow}) {
            const double ratio = contrastRatio(colour, over(fill, background));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: contrast %3 < 4.5")
                                                  .arg(colour.name(), background.name()).arg(ratio, 0, 'f', 2)));
        }
    }

    // The Part's latency colours themselves (map dots, the light variant's
    // designed values) still read on the dark cards.
    void partColoursReadInDark()
    {
        for (const AppThemeId themeId : {AppThemeId::orlivo, AppThemeId::bright}) {
            const AppThemeData theme = buildAppTheme(themeId, Brightness::dark);
            for (const std::optional<int> ms : {std::optional<int>(80), std::optional<int>(250), std::optional<int>(900), std::optional<int>()}) {
                const double ratio = contrastRatio(AppColors::latencyColor(ms, Brightness::dark), theme.card);
                QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
            }
        }
    }

    // Edges: every divider, card outline and input edge shows, and in dark a
    // raised card is lighter than what lies under it.
    void edgesAndSurfacesShow_data()
    {
        QTest::addColumn<int>("themeId");
        QTest::addColumn<int>("brightness");
        for (const AppThemeId themeId : {AppThemeId::orlivo, AppThemeId::bright}) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark})
                QTest::addRow("%s/%s", qPrintable(AppThemeIds::storedId(themeId)), brightness == Brightness::dark ? "dark" : "light")
                    << int(themeId) << int(brightness);
        }
    }

    void edgesAndSurfacesShow()
    {
        QFETCH(int, themeId);
        QFETCH(int, brightness);
        const AppThemeData theme = buildAppTheme(AppThemeId(themeId), Brightness(brightness));
        const bool dark = Brightness(brightness) == Brightness::dark;
        const double divider = contrastRatio(over(theme.divider, theme.card), theme.card);
        const double outline = contrastRatio(over(theme.outline, theme.card), theme.card);
        QVERIFY2(divider >= 1.15, qPrintable(QStringLiteral("divider %1").arg(divider)));
        QVERIFY2(outline >= (dark ? 1.4 : 1.2), qPrintable(QStringLiteral("outline %1").arg(outline)));
        // An input's edge against its own fill (dark fields draw the outline).
        if (dark) {
            const double field = contrastRatio(over(theme.outline, theme.palette.mutedSurface), theme.palette.mutedSurface);
            QVERIFY2(field >= 1.4, qPrintable(QStringLiteral("field edge %1").arg(field)));
            for (const QColor &under : {theme.palette.contentBackground, theme.palette.windowBackground,
                                        theme.palette.backgroundGradient[0], theme.palette.backgroundGradient[2]})
                QVERIFY2(relativeLuminance(theme.card) > relativeLuminance(under),
                         qPrintable(QStringLiteral("card %1 not above %2").arg(theme.card.name(), under.name())));
        }
    }

    // The profile menu's icons on their tiles, in every theme's dark variant.
    void menuIconsReadInDark()
    {
        for (const AppThemeId themeId : {AppThemeId::orlivo, AppThemeId::bright}) {
            const AppThemeData theme = buildAppTheme(themeId, Brightness::dark);
            for (const MenuItem &item : kFakeMenu()) {
                const QColor tile = over(theme.palette.colour(item.tint), theme.card);
                const double ratio = contrastRatio(theme.palette.colour(item.iconColor), tile);
                QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 icon in %2: contrast %3 < 3")
                                                      .arg(item.title, AppThemeIds::storedId(themeId)).arg(ratio, 0, 'f', 2)));
            }
        }
    }

    // The light default theme keeps the menu's designed colours.
    void menuKeepsItsLightColours()
    {
        const AppPalette light = AppPalettes::resolve(AppThemeId::orlivo, Brightness::light);
        QList<std::pair<quint32, quint32>> colours;
        for (const MenuItem &item : kFakeMenu())
            colours << std::pair(light.colour(item.iconColor).rgba(), light.colour(item.tint).rgba());
        QCOMPARE(colours, (QList<std::pair<quint32, quint32>>{{0xFF3F3F46, 0x143F3F46}, {0xFF18181B, 0x143F3F46}, {0xFF18181B, 0x1A18181B}}));
    }

    // The light variants keep the Part's latency colours where they are not text.
    void lightLatencyColoursKeepTheirValues()
    {
        QCOMPARE(AppColors::latencyColor(250, Brightness::light).rgba(), 0xFFFF9F0Au);
        QCOMPARE(AppColors::latencyColor(900, Brightness::light).rgba(), 0xFFFF453Au);
        QCOMPARE(AppColors::latencyTextColor(80, Brightness::light).rgba(), 0xFF166534u);
    }

    void lightVariantsKeepWhiteCardsAndLabels()
    {
        for (const AppThemeId themeId : {AppThemeId::orlivo, AppThemeId::bright}) {
            const AppThemeData theme = buildAppTheme(themeId, Brightness::light);
            QCOMPARE(theme.card, QColor(Qt::white));
            QCOMPARE(theme.onPrimary, QColor(Qt::white));
        }
    }
};

QTEST_GUILESS_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"
