// Every theme and light/dark variant keeps the component colour pairs readable
// (WCAG 2: 4.5 for body text, 3 for large text and icons).
#include "data/fake_menu.h"
#include "theme/app_colors.h"
#include "theme/app_theme.h"

#include <QTest>

namespace {

QColor colourNamed(const AppThemeData &theme, const QByteArray &name)
{
    const AppPalette &p = theme.palette;
    if (name == "headlineText") return theme.headlineText;
    if (name == "bodyText") return theme.bodyText;
    if (name == "card") return theme.card;
    if (name == "onPrimary") return theme.onPrimary;
    if (name == "danger") return theme.danger;
    if (name == "primary") return p.primary;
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

// Pairs the shared components draw in every variant.
const Pair kEveryVariant[] = {
    {"headlineText", "card", 4.5},
    {"bodyText", "card", 4.5},
    {"headlineText", "contentBackground", 4.5},
    {"bodyText", "contentBackground", 4.5},
    {"headlineText", "windowBackground", 4.5},
    {"bodyText", "mutedSurface", 4.5},
    {"headlineText", "navigationBackground", 4.5},
    {"danger", "card", 4.5},
};

// Pairs whose light colours are fixed by design (white labels on the brand
// colour); the dark variants must still read.
const Pair kDarkOnly[] = {
    {"onPrimary", "primary", 4.5},
    {"accent", "card", 3.0},
    {"primary", "card", 3.0},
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
                if (brightness == Brightness::dark)
                    for (const Pair &pair : kDarkOnly)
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

    // Latency and load colours on the dark cards, text on its badge fill too;
    // the light variants keep the designed colours (checked in tst_theme).
    void semanticColoursReadInDark_data()
    {
        QTest::addColumn<int>("themeId");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("fill"); // laid over the card; transparent: the card alone
        const QList<std::pair<const char *, std::optional<int>>> latencies{{"fast", 80}, {"slow", 250}, {"very slow", 900}, {"none", std::nullopt}};
        const QStringList loads{"低负载 10%", "中负载 62%", "高负载 91%", "未测速"};
        for (const AppThemeId themeId : {AppThemeId::orlivo, AppThemeId::bright}) {
            const QByteArray variant = AppThemeIds::storedId(themeId).toLatin1() + "/dark ";
            for (const auto &[name, ms] : latencies)
                QTest::addRow("%s latency %s", variant.constData(), name)
                    << int(themeId) << AppColors::latencyColor(ms, Brightness::dark) << QColor(Qt::transparent);
            for (const QString &load : loads)
                QTest::addRow("%s load %s", variant.constData(), qPrintable(load))
                    << int(themeId) << AppColors::loadColor(load, Brightness::dark) << AppColors::loadBgColor(load, Brightness::dark);
        }
    }

    void semanticColoursReadInDark()
    {
        QFETCH(int, themeId);
        QFETCH(QColor, colour);
        QFETCH(QColor, fill);
        const AppThemeData theme = buildAppTheme(AppThemeId(themeId), Brightness::dark);
        for (const QColor &background : {theme.card, theme.palette.mutedSurface}) {
            const double ratio = contrastRatio(colour, over(fill, background));
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: contrast %3 < 4.5")
                                                  .arg(colour.name(), background.name()).arg(ratio, 0, 'f', 2)));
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
