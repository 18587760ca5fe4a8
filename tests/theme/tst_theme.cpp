/*
 * Checks theme handling from stored text to drawn colour: parsing of saved ids, colour classes for
 * latency and load, loading and saving through a key-value store, change signals, and the blend
 * between two palettes. An in-memory store stands in for the real one, so a test can preset a
 * value, slow the store down or make it throw before driving the code above it. Asynchronous calls
 * go through runSync, which spins an event loop when they don't finish at once and rethrows what
 * they throw.
 */
#include "state/app_state.h"
#include "storage/key_value_store.h"
#include "storage/storage_error.h"
#include "theme/app_colors.h"
#include "theme/app_theme.h"
#include "theme/theme_preferences.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include "run_sync.h"
#include <QTimer>
#include <map>

using namespace std::chrono_literals;

namespace {

// An in-memory store whose reads can be slowed down or made to fail.
class FakeStore : public KeyValueStore
{
public:
    std::map<QString, QString> values;
    std::chrono::milliseconds delay{0};
    // Empty means no failure. It is looked up after the delay, so a call already waiting picks up
    // a function set in the meantime.
    std::function<void()> failWith;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Settling comes before the map is touched, so a throw from it leaves `values` as it was,
        // in write and remove too.
        co_await settle();
        const auto it = values.find(key);
        // A missing key gives nullopt, which stays distinct from a stored empty string.
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        co_await settle();
        values[key] = value;
    }
    QCoro::Task<> remove(QString key) override
    {
        co_await settle();
        values.erase(key);
    }

private:
    QCoro::Task<> settle()
    {
        // With no delay nothing suspends, so the whole call finishes before it returns to its
        // caller.
        if (delay.count() > 0) {
            QTimer timer;
            timer.start(delay);
            co_await timer;
        }
        if (failWith)
            failWith();
    }
};

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseStoredId_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<AppThemeId>("expected");
        QTest::newRow("default") << "orlivo" << AppThemeId::orlivo;
        QTest::newRow("bright") << "bright" << AppThemeId::bright;
        // Passes only if the padding is trimmed, case is ignored and the old name maps to bright.
        QTest::newRow("older colour name, padded, any case") << "  Green " << AppThemeId::bright;
        QTest::newRow("purple") << "PURPLE" << AppThemeId::bright;
        QTest::newRow("unknown") << "neon" << AppThemeId::orlivo;
        QTest::newRow("empty") << "" << AppThemeId::orlivo;
    }
    void parseStoredId()
    {
        QFETCH(QString, stored);
        QFETCH(AppThemeId, expected);
        QCOMPARE(AppThemeIds::parse(stored), expected);
    }

    void latencyClasses_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<quint32>("colour");
        // A negative value means no measurement and gets grey, while 0 is a real, fast result. The
        // upper bounds are inclusive: 200 is green and 201 orange, 300 orange and 301 red.
        QTest::newRow("not measured") << -1 << 0xFF8E8E93u;
        QTest::newRow("zero") << 0 << 0xFF166534u;
        QTest::newRow("200 still green") << 200 << 0xFF166534u;
        QTest::newRow("201 orange") << 201 << 0xFFFF9F0Au;
        QTest::newRow("300 orange") << 300 << 0xFFFF9F0Au;
        QTest::newRow("301 red") << 301 << 0xFFFF453Au;
    }
    void latencyClasses()
    {
        QFETCH(int, ms);
        QFETCH(quint32, colour);
        QCOMPARE(AppTheme::latencyColor(ms, false).rgba(), colour);
    }

    void loadClasses_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<quint32>("text");
        QTest::addColumn<quint32>("fill");
        QTest::newRow("lowest") << "负载最低" << 0xFF166534u << 0x1A166534u;
        QTest::newRow("low") << "低负载 12%" << 0xFF166534u << 0x1A166534u;
        // The text is a darker shade than the fill's base colour, FF9F0A, whose alpha 0x1F is
        // 31/255, about 12 %.
        QTest::newRow("medium") << "中负载 62%" << 0xFFB9730Au << 0x1FFF9F0Au;
        QTest::newRow("high") << "高负载 91%" << 0xFFD32F25u << 0x1FFF453Au;
        QTest::newRow("highest") << "最高负载" << 0xFFD32F25u << 0x1FFF453Au;
        QTest::newRow("not measured") << "未测速" << 0xFF8E8E93u << 0x148E8E93u;
        QTest::newRow("not reported") << "未上报" << 0xFF8E8E93u << 0x148E8E93u;
    }
    void loadClasses()
    {
        QFETCH(QString, label);
        QFETCH(quint32, text);
        QFETCH(quint32, fill);
        QCOMPARE(AppColors::loadColor(label).rgba(), text);
        QCOMPARE(AppColors::loadBgColor(label).rgba(), fill);
    }

    void preferencesRoundTrip()
    {
        FakeStore store;
        ThemePreferences preferences(store);
        QCOMPARE(runSync(preferences.load()), AppThemeId::orlivo); // nothing stored yet
        runSync(preferences.save(AppThemeId::bright));
        QCOMPARE(store.values[QStringLiteral("ui_theme")], QStringLiteral("bright"));
        QCOMPARE(runSync(preferences.load()), AppThemeId::bright);
    }

    void preferencesFallBackOnSlowOrBrokenStore()
    {
        FakeStore store;
        // Differs from the default, so getting orlivo below proves the fallback and not a
        // successful read.
        store.values[QStringLiteral("ui_theme")] = QStringLiteral("bright");
        store.delay = 200ms;
        ThemePreferences slow(store, 20ms);
        QCOMPARE(runSync(slow.load()), AppThemeId::orlivo);
        runSync(slow.save(AppThemeId::bright)); // ignored, not thrown
        // Two calls of 200 ms take 400 ms even back to back. One still waiting would wake to the
        // new failWith and use the store.
        QTest::qWait(450); // let the abandoned slow calls finish before the store changes

        store.delay = 0ms;
        store.failWith = [] { throw StorageError(StorageError::Kind::platform, "unprotect failed"); };
        ThemePreferences broken(store);
        QCOMPARE(runSync(broken.load()), AppThemeId::orlivo);

        // Only storage errors turn into the default theme; a programming error must reach the
        // caller.
        store.failWith = [] { throw std::logic_error("bug"); };
        QVERIFY_THROWS_EXCEPTION(std::logic_error, runSync(broken.load()));
    }

    void stateLoadsAndStoresTheme()
    {
        FakeStore store;
        // An older name that loads as bright, so the first load changes the theme and notifies
        // once.
        store.values[QStringLiteral("ui_theme")] = QStringLiteral("blue");
        ThemePreferences preferences(store);
        AppState state({.themePreferences = &preferences});
        QSignalSpy spy(&state, &AppState::changed);

        runSync(state.loadTheme());
        QCOMPARE(state.themeId(), AppThemeId::bright);
        runSync(state.loadTheme()); // unchanged: no second notification
        QCOMPARE(spy.count(), 1);

        runSync(state.setThemeId(AppThemeId::bright));
        QCOMPARE(spy.count(), 1);
        runSync(state.setThemeId(AppThemeId::orlivo));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(store.values[QStringLiteral("ui_theme")], QStringLiteral("orlivo"));
    }

    void paletteMixesHalfway()
    {
        const AppPalette from = AppPalettes::resolve(AppThemeId::orlivo, Brightness::light);
        const AppPalette to = AppPalettes::resolve(AppThemeId::bright, Brightness::light);
        // An id can't be blended, so it flips at 0.5 exactly while the colours mix.
        const AppPalette below = from.lerp(to, 0.49);
        const AppPalette half = from.lerp(to, 0.5);
        QCOMPARE(below.themeId, AppThemeId::orlivo);
        QCOMPARE(half.themeId, AppThemeId::bright);
        QVERIFY(half.primary != from.primary && half.primary != to.primary);
        QCOMPARE(from.lerp(to, 1.0), to);
    }

    void switchingThemeAnimates()
    {
        AppState state({});
        AppTheme theme(&state);
        theme.setBrightness(Brightness::light);
        // Setting the brightness may itself animate; waiting makes `before` a settled colour.
        QTRY_VERIFY(!theme.isAnimating());
        const QColor before = theme.primary();

        runSync(state.setThemeId(AppThemeId::bright));
        QVERIFY(theme.isAnimating());
        const QColor target = AppPalettes::resolve(AppThemeId::bright, Brightness::light).primary;
        // Polls while events run, so it must catch a frame between the two end colours.
        QTRY_VERIFY(theme.primary() != before && theme.primary() != target); // mixed on the way
        QTRY_COMPARE(theme.primary(), target);
        QCOMPARE(theme.themeIdText(), QStringLiteral("bright"));
    }
};

// Timers and event loops need the application object this creates.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
