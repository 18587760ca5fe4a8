/*
 * Checks that a selector announces a change only when the snapshot it takes of the app state
 * differs from the last one. The snapshot types supply a static from() that reads the state and an
 * operator== that decides whether anything changed. The tests attach selectors with setState(),
 * start spying after that, then change the state and count valueChanged. The last tests cover the
 * connection itself: it ends with the selector, moves with it to another state, and survives
 * setting the same state again.
 */
#include "state/app_state_selector.h"
#include "state/async_state.h"

#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

// Two independent parts of one screen, each selecting what it shows.
struct PlanSnapshot
{
    QString planId;
    static PlanSnapshot from(const AppState &state) { return {state.selectedPlanId()}; }
    bool operator==(const PlanSnapshot &) const = default;
};

struct NoticeSnapshot
{
    QString version;
    bool visible = false;
    static NoticeSnapshot from(const AppState &state) { return {state.latestVersion(), state.updateNoticeVisible()}; }
    bool operator==(const NoticeSnapshot &) const = default;
};

// A snapshot over shared, in-place mutable data: identity of the holder plus a
// signature of the mutable values it shows.
struct Row
{
    int latency = 0;
};
struct ListSnapshot
{
    AsyncState<std::vector<Row>> rows = AsyncState<std::vector<Row>>::idle();
    size_t signature = 0;
    // Must point to a live object before a snapshot is taken, as from() dereferences it unchecked.
    // It is shared by the tests, so one that selects a ListSnapshot sets it to its own local
    // first.
    static inline AsyncState<std::vector<Row>> *source = nullptr;
    static ListSnapshot from(const AppState &)
    {
        size_t signature = 0;
        // Without data the signature stays 0. Otherwise order counts too: where std::hash<int>
        // returns the number itself, latencies 10 and 20 give 10 * 31 + 20 = 330.
        if (const auto *rows = source->data())
            for (const Row &row : *rows)
                signature = signature * 31 + std::hash<int>{}(row.latency);
        return {*source, signature};
    }
    bool operator==(const ListSnapshot &) const = default;
};

// A state that tells how many listeners its notification (every change and
// every tick) has.
class ObservedState : public AppState
{
public:
    ObservedState() : AppState({}) {}
    // QObject::receivers() is protected, hence the subclass. It looks the signal up by its text,
    // so the name in SIGNAL() must match the declaration.
    int listeners() const { return receivers(SIGNAL(ticked())); }
};

} // namespace

class TestAppStateSelector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rebuildsOnlyThePartWhoseSnapshotChanged()
    {
        AppState state({});
        AppStateSelector<PlanSnapshot> plan;
        AppStateSelector<NoticeSnapshot> notice;
        plan.setState(&state);
        notice.setState(&state);
        // Spying starts after setState(), so only later changes are counted.
        QSignalSpy planSpy(&plan, &AppStateSelectorBase::valueChanged);
        QSignalSpy noticeSpy(&notice, &AppStateSelectorBase::valueChanged);

        state.applyAppConfig(nlohmann::ordered_json{{"windows_version", "2.0.0"}});
        QCOMPARE(noticeSpy.count(), 1);
        QCOMPARE(planSpy.count(), 0);

        state.selectPlan(QStringLiteral("9"));
        QCOMPARE(planSpy.count(), 1);
        QCOMPARE(noticeSpy.count(), 1);
        QCOMPARE(plan.value().planId, QStringLiteral("9"));
    }

    void inPlaceChangeIsCaughtBySignature()
    {
        // Declared before the state and the selector, so it is destroyed after them and source
        // stays valid while they live.
        auto rows = AsyncState<std::vector<Row>>::withData({Row{10}, Row{20}});
        ListSnapshot::source = &rows;
        AppState state({});
        AppStateSelector<ListSnapshot> list;
        list.setState(&state);
        QSignalSpy spy(&list, &AppStateSelectorBase::valueChanged);

        state.selectPlan(QStringLiteral("unrelated"));
        QCOMPARE(spy.count(), 0);

        rows.mutableData()->at(1).latency = 35; // same state object, new latency
        // Editing a row notifies nobody, so an unrelated call makes the state notify. The holder
        // is still the same one; only the signature differs, for example 345 instead of 330.
        state.dismissUpdateNotice();
        QCOMPARE(spy.count(), 1);
    }

    void reloadedStateRebuildsEvenWithEqualData()
    {
        auto rows = AsyncState<std::vector<Row>>::withData({Row{10}});
        ListSnapshot::source = &rows;
        AppState state({});
        AppStateSelector<ListSnapshot> list;
        list.setState(&state);
        QSignalSpy spy(&list, &AppStateSelectorBase::valueChanged);

        // The latency and so the signature are unchanged; only the holder's identity tells the two
        // snapshots apart.
        rows = AsyncState<std::vector<Row>>::withData({Row{10}});
        state.selectPlan(QStringLiteral("p"));
        QCOMPARE(spy.count(), 1);
        QVERIFY(!(AsyncState<int>::idle() == AsyncState<int>::idle()));
    }

    void destroyedOrSwitchedSelectorHearsNothing()
    {
        ObservedState state;
        ObservedState other;
        // Taken as a baseline, so the test doesn't depend on how many listeners a bare state has.
        const int listenersBefore = state.listeners();
        {
            AppStateSelector<PlanSnapshot> plan;
            plan.setState(&state);
            QCOMPARE(state.listeners(), listenersBefore + 1);
        }
        // Nothing of the destroyed selector is left listening: the next change
        // would call into freed memory.
        QCOMPARE(state.listeners(), listenersBefore);
        state.selectPlan(QStringLiteral("after"));

        // A selector moved to another state no longer hears the first one.
        AppStateSelector<PlanSnapshot> plan;
        plan.setState(&state);
        plan.setState(&other);
        QCOMPARE(state.listeners(), listenersBefore);
        QSignalSpy spy(&plan, &AppStateSelectorBase::valueChanged);
        state.selectPlan(QStringLiteral("old state"));
        QCOMPARE(spy.count(), 0);
        // Shows that the silence above came from the switch, not from a selector that had stopped
        // listening altogether.
        other.selectPlan(QStringLiteral("new state"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(plan.value().planId, QStringLiteral("new state"));
    }

    void sameStateAgainKeepsListening()
    {
        AppState state({});
        AppStateSelector<PlanSnapshot> plan;
        plan.setState(&state);
        QSignalSpy spy(&plan, &AppStateSelectorBase::valueChanged);
        plan.setState(&state);
        QCOMPARE(spy.count(), 0);
        state.selectPlan(QStringLiteral("once"));
        QCOMPARE(spy.count(), 1); // not connected twice
    }
};

QTEST_GUILESS_MAIN(TestAppStateSelector)
#include "tst_app_state_selector.moc"
