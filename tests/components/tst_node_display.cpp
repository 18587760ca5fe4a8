/*
 * Checks the latency label, bar count and colour rules, the country colour lookup, and the pixels
 * the bars painter produces. The first two are table-driven: Qt Test runs each `_data` slot first,
 * then calls the slot of the same name once per row, which fetches its values by column name. The
 * painter test needs no window: it calls `paint` directly on an image and samples the result.
 */
#include "components/latency_bars_painter.h"
#include "components/node_display.h"
#include "theme/app_colors.h"

#include <QImage>
#include <QPainter>
#include <QTest>

class TestNodeDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void latencyClasses_data()
    {
        QTest::addColumn<int>("ms"); // -2: absent
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("bars");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("fast") << 85 << "85ms" << 4 << 0xFF166534u;
        // The pairs 200/201 and 300/301 pin both limits as inclusive: 200 still gives four bars,
        // 201 drops to three.
        QTest::newRow("200 is green") << 200 << "200ms" << 4 << 0xFF166534u;
        QTest::newRow("201 is orange") << 201 << "201ms" << 3 << 0xFFFF9F0Au;
        QTest::newRow("300 is orange") << 300 << "300ms" << 3 << 0xFFFF9F0Au;
        QTest::newRow("301 is red") << 301 << "301ms" << 2 << 0xFFFF453Au;
        QTest::newRow("failed") << -1 << "--" << 0 << 0xFF8E8E93u;
        QTest::newRow("absent") << -2 << "--" << 0 << 0xFF8E8E93u;
    }
    void latencyClasses()
    {
        QFETCH(int, ms);
        QFETCH(QString, label);
        QFETCH(int, bars);
        QFETCH(quint32, colour);
        // Only -2 becomes an empty optional; -1 is passed on as a value, so a failed test and a
        // missing one are checked separately although both expect "--".
        const std::optional<int> latency = ms == -2 ? std::nullopt : std::optional<int>(ms);
        QCOMPARE(NodeDisplayRules::latencyLabel(latency), label);
        QCOMPARE(NodeDisplayRules::latencyBars(latency), bars);
        QCOMPARE(AppColors::latencyColor(latency).rgba(), colour);
    }

    void countryColours_data()
    {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("JP") << "JP" << 0xFFBC002Du;
        QTest::newRow("AU") << "AU" << 0xFF00247Du;
        QTest::newRow("unknown code") << "XX" << 0xFF8E8E93u;
        QTest::newRow("lower case is not looked up") << "jp" << 0xFF8E8E93u;
        QTest::newRow("not in the table") << "ZZ" << 0xFF8E8E93u;
    }
    void countryColours()
    {
        QFETCH(QString, iso);
        QFETCH(quint32, colour);
        QCOMPARE(NodeDisplayRules::countryColor(iso).rgba(), colour);
    }

    // The first `filled` bars in the class colour, the rest at a quarter of
    // it, each one bottom-aligned and taller than the one before.
    void latencyBarsPaintTheFilledOnesInTheClassColour()
    {
        const QColor green(0x34, 0xC7, 0x59);
        for (int filled = 0; filled <= LatencyBarsPainter::kBars; ++filled) {
            LatencyBarsPainter bars;
            bars.setSize({LatencyBarsPainter::kImplicitWidth, 14});
            bars.setFilled(filled);
            bars.setColor(green);
            QImage image(bars.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised pixels, and the gap check below relies on alpha 0
            // wherever nothing was painted.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            bars.paint(&painter);
            painter.end();

            // Starts at the bottom edge; y grows downwards, so a smaller top means a taller bar.
            qreal lastTop = 14;
            for (int i = 0; i < LatencyBarsPainter::kBars; ++i) {
                const QRectF bar = LatencyBarsPainter::barRect(i, 14);
                QCOMPARE(bar.bottom(), 14.0);
                QVERIFY(bar.top() < lastTop);
                lastTop = bar.top();
                const QColor centre = image.pixelColor(bar.center().toPoint());
                const QString where = QStringLiteral("bar %1 of %2 filled").arg(i).arg(filled);
                // A quarter of 255 is about 64, hence 60 to 68 for a dimmed bar.
                QCOMPARE_GE(centre.alpha(), i < filled ? 250 : 60);
                QVERIFY2(centre.alpha() <= (i < filled ? 255 : 68), qPrintable(where));
                // Premultiplied storage rounds: 199 at alpha 64 is stored as 50 and reads back
                // near 199, so a small tolerance is needed.
                QVERIFY2(qAbs(centre.toRgb().green() - green.green()) <= 2, qPrintable(where));
                // Between two bars nothing is painted.
                if (i > 0)
                    QCOMPARE(image.pixelColor(QPoint(int(bar.left()) - 1, 13)).alpha(), 0);
            }
        }
    }
};

QTEST_MAIN(TestNodeDisplay)
#include "tst_node_display.moc"
