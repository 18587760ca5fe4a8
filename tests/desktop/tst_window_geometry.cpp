#include "app/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

class TestWindowGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitToScreens_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("fitted");
        const QRect primary(0, 0, 1920, 1040);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("on the primary screen") << QRect(100, 80, 1180, 760) << QList<QRect>{primary} << QRect(100, 80, 1180, 760);
        QTest::newRow("on the second screen") << QRect(2000, 100, 1000, 700) << QList<QRect>{primary, right}
                                              << QRect(2000, 100, 1000, 700);
        QTest::newRow("second screen gone: centred on the first")
            << QRect(2000, 100, 1000, 700) << QList<QRect>{primary} << QRect(460, 170, 1000, 700);
        QTest::newRow("hanging over the edge: pulled in") << QRect(1500, 900, 1180, 760) << QList<QRect>{primary}
                                                          << QRect(740, 280, 1180, 760);
        QTest::newRow("larger than the screen: shrunk") << QRect(0, 0, 2500, 1600) << QList<QRect>{QRect(0, 0, 1366, 728)}
                                                        << QRect(0, 0, 1366, 728);
        QTest::newRow("a sliver is not visible") << QRect(1900, 100, 800, 600) << QList<QRect>{primary, QRect(5000, 0, 800, 600)}
                                                 << QRect(560, 220, 800, 600);
        QTest::newRow("mostly on the second screen") << QRect(1700, 50, 1000, 700) << QList<QRect>{primary, right}
                                                     << QRect(1920, 50, 1000, 700);
    }

    void fitToScreens()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, fitted);
        QCOMPARE(WindowGeometry::fitToScreens(saved, screens), fitted);
    }

    void savedGeometryComesBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("VeyraVPN.conf"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect first(screen.topLeft() + QPoint(30, 40), QSize(500, 400));
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("window/geometry"), first);
        }
        {
            WindowGeometry geometry(file);
            QWindow window;
            window.resize(900, 700);
            geometry.restoreAndTrack(&window);
            QCOMPARE(window.size(), first.size());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.framePosition(), first.topLeft());

            // Moved and resized by the user, then closed: the new place is kept.
            window.setFramePosition(screen.topLeft() + QPoint(60, 50));
            window.resize(640, 480);
            QTRY_COMPARE(window.size(), QSize(640, 480));
            window.hide();
        }
        WindowGeometry geometry(file);
        QWindow window;
        geometry.restoreAndTrack(&window);
        QCOMPARE(window.size(), QSize(640, 480));
        QCOMPARE(window.framePosition(), screen.topLeft() + QPoint(60, 50));
    }

    void nothingSavedLeavesTheWindowAlone()
    {
        QTemporaryDir dir;
        WindowGeometry geometry(dir.filePath(QStringLiteral("VeyraVPN.conf")));
        QWindow window;
        window.resize(900, 700);
        geometry.restoreAndTrack(&window);
        QCOMPARE(window.size(), QSize(900, 700));
    }
};

QTEST_MAIN(TestWindowGeometry)
#include "tst_window_geometry.moc"
