// Every theme and light/dark variant keeps the component colour pairs readable
// (WCAG 2: 4.5 for body text, 3 for large text and icons).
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
