// The plan list in the app state, and the subscription screen's view of it.
#include "api/api_exception.h"
#include "commerce_fixture.h"
#include "screens/plan_cards_model.h"
#include "screens/subscription_selector.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace CommerceFixture;
using Json = nlohmann::ordered_json;

namespace {

// Hands out a fixed answer per fetch, or fails.
class FixedPlanRepository : public PlanRepository
{
public:
    using PlanRepository::PlanRepository;
    QCoro::Task<PlanList> fetchPlans() override
    {
        // Checked first, so a set failure wins over any answer. The exception travels in the task
        // and reaches whoever awaits it.
        if (failWith)
            throw *failWith;
        // Goes through the real parser, so answers are written as the panel's JSON records.
        co_return PlanRepository::plansFromData(answer);
    }
    // Left as it is, a load succeeds with an empty list.
    Json answer = Json::array();
    std::optional<ApiException> failWith;
};

// One plan record as the panel sends it, prices in cents. A cycle left out of prices has no key at
// all, which is a different input from a price of 0.
Json plan(int id, const char *name, std::initializer_list<std::pair<const char *, int>> prices)
{
    Json record{{"id", id}, {"name", name}, {"transfer_enable", 100}};
    for (const auto &[key, cents] : prices)
        record[key] = cents;
    return record;
}

// An app state over the fixed plans alone: services() fills in just the plan repository and the
// token store, and the API client gets no base URL. As in Client, state comes last because
// services() takes the addresses of members before it.
struct Harness
{
    Harness()
        : tokens(std::make_shared<MemoryStore>())
        , api(tokens, {})
        , plans(api)
        , state(services())
    {
    }
    AppServices services()
    {
        AppServices services;
        services.planRepository = &plans;
        services.tokenStore = &tokens;
        return services;
    }
    TokenStore tokens;
    ApiClient api;
    FixedPlanRepository plans;
    TestAppState state;
};

// Gives QCOMPARE a vector to compare with. The parentheses of the call also keep the commas of the
// list from splitting the macro's arguments.
std::vector<BillingCycle> cycles(std::initializer_list<BillingCycle> list)
{
    return list;
}

} // namespace

class TestAppStatePlans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadPicksTheRecommendedPlanAndAnOfferedCycle()
    {
        Harness h;
        h.plans.answer = Json::array({plan(7, "基础", {{"year_price", 9900}}), plan(8, "进阶", {{"year_price", 19900}}),
                                      plan(9, "高级", {{"two_year_price", 0}})});
        QVERIFY(!h.state.selectedPlan());
        // Before any plans are loaded, monthly and yearly stand in as the choice.
        QCOMPARE(h.state.availableBillingCycles(), cycles({BillingCycle::monthly, BillingCycle::yearly}));

        runSync(h.state.loadPlans());
        QCOMPARE(h.state.plans().data()->size(), size_t(3));
        QCOMPARE(h.state.selectedPlanId(), QStringLiteral("8")); // the second plan is the recommended one
        // The two-year price of 0 on plan 9 does not count as an offer, so yearly is all that is
        // left.
        QCOMPARE(h.state.availableBillingCycles(), cycles({BillingCycle::yearly}));
        QCOMPARE(h.state.billingCycle(), BillingCycle::yearly); // monthly is not offered

        // A chosen plan survives a reload, even when the panel no longer lists it.
        h.state.selectPlan(QStringLiteral("42"));
        runSync(h.state.loadPlans());
        QCOMPARE(h.state.selectedPlanId(), QStringLiteral("42"));
        // The id and the plan may differ: the id stays "42", while selectedPlan() falls back to
        // the first plan in the list, not to the recommended "8".
        QCOMPARE(h.state.selectedPlan()->id, QStringLiteral("7")); // the first plan stands in
    }

    void withoutRecommendationTheFirstPlan()
    {
        Harness h;
        // Only one plan: position 1 does not exist, and the name says nothing.
        h.plans.answer = Json::array({plan(3, "基础", {{"month_price", 990}, {"reset_price", 500}})});
        runSync(h.state.loadPlans());
        QCOMPARE(h.state.selectedPlanId(), QStringLiteral("3"));
        QCOMPARE(h.state.availableBillingCycles(), cycles({BillingCycle::monthly, BillingCycle::reset}));
        QCOMPARE(h.state.billingCycle(), BillingCycle::monthly);
    }

    void emptyAndFailedLoads()
    {
        Harness h;
        runSync(h.state.loadPlans());
        QVERIFY(h.state.plans().hasData());
        QVERIFY(h.state.selectedPlanId().isEmpty());
        QVERIFY(!h.state.selectedPlan());
        QCOMPARE(h.state.availableBillingCycles(), cycles({BillingCycle::monthly, BillingCycle::yearly}));

        h.plans.failWith = ApiException(QStringLiteral("未登录或登录已过期"), QStringLiteral("AUTH_403"), 403);
        runSync(h.state.loadPlans()); // never fails
        QVERIFY(h.state.plans().hasError());
        // The failure takes the place of the empty list loaded before it.
        QVERIFY(!h.state.plans().hasData());

        SubscriptionSelector selector;
        // Attached after the failed load, the selector has to read the state as it is, without
        // waiting for a change.
        selector.setState(&h.state);
        QVERIFY(selector.plansFailed());
        QCOMPARE(selector.plansErrorText(), QStringLiteral("未登录或登录已过期"));
    }

    void subscriptionSelectorIgnoresUnrelatedChanges()
    {
        Harness h;
        h.plans.answer = Json::array({plan(1, "基础", {{"month_price", 990}, {"year_price", 9900}}),
                                      plan(2, "专业版", {{"month_price", 1990}})});
        SubscriptionSelector selector;
        selector.setState(&h.state);
        QSignalSpy changes(&selector, &AppStateSelectorBase::valueChanged);
        QCOMPARE(selector.planName(), QStringLiteral("免费版"));
        QVERIFY(!selector.subscribed());
        QVERIFY(!selector.hasSelectedPlan());

        runSync(h.state.loadPlans());
        QVERIFY(selector.plansLoaded());
        QVERIFY(selector.hasSelectedPlan());
        // Plan 2, in the recommended position, has no yearly price; 年付 comes from plan 1, so the
        // labels cover the whole list.
        QCOMPARE(selector.cycleLabels(), (QStringList{"月付", "年付"}));
        QCOMPARE(selector.cycleIndex(), 0);

        // Loading the plans changed the selector's values, so those signals are dropped before the
        // quiet part begins.
        changes.clear();
        h.state.notify(); // the proxy ticker, for instance
        // Choosing the plan that is already chosen changes no value, so it must not signal either.
        h.state.selectPlan(h.state.selectedPlanId());
        QVERIFY(changes.isEmpty());

        selector.chooseCycle(1);
        // Index 1 is the second label, 年付, and so maps to yearly.
        QCOMPARE(h.state.billingCycle(), BillingCycle::yearly);
        QCOMPARE(selector.cycleIndex(), 1);
        QVERIFY(!changes.isEmpty());
        selector.chooseCycle(5); // out of range: nothing
        QCOMPARE(h.state.billingCycle(), BillingCycle::yearly);

        // A cycle no plan offers shows the first option selected.
        h.state.setBillingCycle(BillingCycle::daily);
        QCOMPARE(selector.cycleIndex(), 0);
    }

    void planCardsChangeInPlace()
    {
        Harness h;
        h.plans.answer = Json::array({plan(1, "基础", {{"month_price", 990}}),
                                      plan(2, "进阶", {{"month_price", 1990}, {"onetime_price", 4990}}),
                                      plan(3, "高级", {{"reset_price", 500}})});
        PlanCardsModel cards;
        // Checks the model's own consistency whenever it signals a change, and reports a breach as
        // a test failure.
        QAbstractItemModelTester tester(&cards, QAbstractItemModelTester::FailureReportingMode::QtTest);
        cards.setState(&h.state);
        runSync(h.state.loadPlans());
        QCOMPARE(cards.count(), 3);
        const auto cell = [&](int row, PlanCardsModel::Role role) { return cards.index(row).data(role); };
        // Row 1 is plan 2, the recommended one, selected by the load.
        QCOMPARE(cell(1, PlanCardsModel::SelectedRole).toBool(), true);
        QCOMPARE(cell(1, PlanCardsModel::PriceTextRole).toString(), QStringLiteral("¥19.90"));
        QCOMPARE(cell(1, PlanCardsModel::PriceSuffixRole).toString(), QStringLiteral("/月"));
        // Plan 3 has a reset price but no monthly one, so its card shows a dash, no suffix and is
        // not available.
        QCOMPARE(cell(2, PlanCardsModel::PriceTextRole).toString(), QStringLiteral("—"));
        QCOMPARE(cell(2, PlanCardsModel::PriceSuffixRole).toString(), QString());
        QCOMPARE(cell(2, PlanCardsModel::AvailableRole).toBool(), false);

        // Both spies start after the first load, whose reset would otherwise be counted.
        QSignalSpy resets(&cards, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&cards, &QAbstractItemModel::dataChanged);
        h.state.setBillingCycle(BillingCycle::onetime);
        QCOMPARE(cell(1, PlanCardsModel::PriceTextRole).toString(), QStringLiteral("¥49.90"));
        QCOMPARE(cell(1, PlanCardsModel::PriceSuffixRole).toString(), QString()); // one-time: no suffix
        h.state.setBillingCycle(BillingCycle::reset);
        QCOMPARE(cell(2, PlanCardsModel::PriceSuffixRole).toString(), QStringLiteral("/次"));
        // Moving the selection has to update two rows: row 2 gains the mark and row 1 loses it.
        h.state.selectPlan(QStringLiteral("3"));
        QCOMPARE(cell(2, PlanCardsModel::SelectedRole).toBool(), true);
        QCOMPARE(cell(1, PlanCardsModel::SelectedRole).toBool(), false);
        QVERIFY(!changed.isEmpty());
        // Cycle and selection changes arrive as dataChanged alone; a reset would make a view
        // rebuild its cards.
        QVERIFY(resets.isEmpty());

        // The answer is the same as before, yet a reload counts as a new list and resets the
        // model.
        runSync(h.state.loadPlans()); // a new list
        QVERIFY(!resets.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAppStatePlans)
#include "tst_app_state_plans.moc"
