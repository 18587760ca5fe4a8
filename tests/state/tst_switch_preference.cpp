// An on/off setting in the state file: what each stored text reads as, and
// that a failing or hung store costs only the setting.
#include "state/switch_preference.h"

#include <QTest>

#include "../api/memory_store.h"
#include "run_sync.h"

using namespace std::chrono_literals;

namespace {
// Checks how a SwitchPreference turns stored text into on or off and back. The load test sets up a
// MemoryStore from each row, with a text, a read failure or a gate that holds reads, and compares
// the result of load() with the expected value. The save test writes through one preference and
// looks at the store directly. Both run the tasks to their end with runSync.
const QString kKey = QStringLiteral("some_switch");
}

class TestSwitchPreference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedTextReadsAsOnOffOrTheDefault_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<std::optional<StorageError::Kind>>("failure");
        QTest::addColumn<bool>("hung");
        QTest::addColumn<bool>("on");
        // Typed empties, because a row value must have exactly its column's type and a bare
        // std::nullopt has a type of its own.
        const std::optional<QString> none;
        const std::optional<StorageError::Kind> fine;
        QTest::newRow("nothing stored: default off") << none << false << fine << false << false;
        QTest::newRow("nothing stored: default on") << none << true << fine << false << true;
        QTest::newRow("true") << std::optional(QStringLiteral("true")) << false << fine << false << true;
        // Stored text and default differ here, so the result shows which of them won.
        QTest::newRow("false overrides a default on") << std::optional(QStringLiteral("false")) << true << fine << false << false;
        QTest::newRow("not ours: the default") << std::optional(QStringLiteral("yes please")) << false << fine << false << false;
        QTest::newRow("not ours, default on") << std::optional(QStringLiteral("TRUE")) << true << fine << false << true;
        // The text says on and the default is off, in this row and the next, so off can only come
        // from the default.
        QTest::newRow("unreadable store: the default")
            << std::optional(QStringLiteral("true")) << false << std::optional(StorageError::Kind::platform) << false << false;
        QTest::newRow("hung store: the default") << std::optional(QStringLiteral("true")) << false << fine << true << false;
    }

    void storedTextReadsAsOnOffOrTheDefault()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, fallback);
        QFETCH(std::optional<StorageError::Kind>, failure);
        QFETCH(bool, hung);
        QFETCH(bool, on);
        MemoryStore store;
        // Nobody releases this gate, so a read held by it does not finish by itself.
        Gate never;
        if (stored)
            store.entries.emplace_back(kKey, *stored);
        store.failReads = failure;
        if (hung)
            store.readGate = &never;
        // The 50 ms limit is what ends the hung row: load() stops waiting and returns the
        // fallback.
        SwitchPreference preference(store, kKey, fallback, 50ms);
        QCOMPARE(runSync(preference.load()), on);
    }

    void savingWritesTrueOrFalseAndSurvivesAFailingStore()
    {
        MemoryStore store;
        SwitchPreference preference(store, kKey, false);
        runSync(preference.save(true));
        QCOMPARE(store.value(kKey), std::optional(QStringLiteral("true")));
        // Off has to be written as "false": with the key removed, a switch that defaults to on
        // would read as on again.
        runSync(preference.save(false));
        QCOMPARE(store.value(kKey), std::optional(QStringLiteral("false")));
        store.failWrites = StorageError::Kind::fileSystem;
        runSync(preference.save(true)); // gives up quietly
        // The failed save leaves the earlier text as it was.
        QCOMPARE(store.value(kKey), std::optional(QStringLiteral("false")));
    }
};

// No window is needed, only the event loop that the time limit runs on.
QTEST_GUILESS_MAIN(TestSwitchPreference)
#include "tst_switch_preference.moc"
