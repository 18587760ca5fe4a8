/*
 * Presents the plans held by the application state as list rows, with price, availability and
 * selection worked out for the current billing cycle. The state's change signal runs follow, which
 * compares a fresh snapshot with the cached one and picks the smallest notification: a model
 * reset, a role update or none. The data method reads only the cached copies, so what views read
 * stays in step with the signals they get.
 */
#include "screens/plan_cards_model.h"

#include <algorithm>

#include "app/app_scope.h"

PlanCardsModel::PlanCardsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void PlanCardsModel::setState(AppState *state)
{
    if (state == m_state)
        return;
    // The old link goes first, so at most one state drives follow. On the first call the handle is
    // empty and this does nothing.
    disconnect(m_connection);
    m_state = state;
    if (m_state)
        m_connection = connect(m_state, &AppState::changed, this, &PlanCardsModel::follow);
    follow();
    Q_EMIT stateChanged();
}

void PlanCardsModel::componentComplete()
{
    // QML has assigned the initial properties by now, so a state set there wins over the scope's
    // one.
    if (!m_state)
        setState(AppScope::read());
}

void PlanCardsModel::follow()
{
    const AsyncState<PlanList> source = m_state ? m_state->plans() : AsyncState<PlanList>::idle();
    const BillingCycle cycle = m_state ? m_state->billingCycle() : BillingCycle::monthly;
    const QString selected = m_state && m_state->selectedPlan() ? m_state->selectedPlan()->id : QString();
    if (!(source == m_source)) {
        const int before = count();
        beginResetModel();
        m_source = source;
        m_plans = source.data() ? *source.data() : PlanList{};
        // Cycle and selection join the reset, so views reread the rows once and need no separate
        // role update.
        m_cycle = cycle;
        m_selectedPlanId = selected;
        endResetModel();
        if (count() != before)
            Q_EMIT countChanged();
        return;
    }
    if (cycle == m_cycle && selected == m_selectedPlanId)
        return;
    m_cycle = cycle;
    m_selectedPlanId = selected;
    // Without rows, count() - 1 would be -1 and give no valid index. The roles listed are the ones
    // data derives from the cycle or the selection.
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1), {SelectedRole, AvailableRole, PriceTextRole, PriceSuffixRole});
}

int PlanCardsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QString PlanCardsModel::priceText(const Plan &plan, BillingCycle cycle)
{
    return plan.availableFor(cycle) ? QStringLiteral("¥") + plan.priceYuanFor(cycle) : QStringLiteral("—");
}

QString PlanCardsModel::priceSuffix(const Plan &plan, BillingCycle cycle)
{
    return plan.availableFor(cycle) ? BillingCycles::priceSuffix(cycle) : QString();
}

QVariant PlanCardsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= count())
        return {};
    const Plan &plan = m_plans[size_t(index.row())];
    switch (role) {
    case PlanIdRole: return plan.id;
    case Qt::DisplayRole:
    case NameRole: return plan.name;
    case SubtitleRole: return plan.subtitle;
    case IconRole: return static_cast<int>(plan.icon);
    case AccentRole: return plan.accent;
    case FeaturesRole: return plan.features;
    case RecommendedRole: {
        // One ribbon: the first recommended plan's (the one chosen at load);
        // two ribbons recommend nothing.
        const auto first = std::find_if(m_plans.begin(), m_plans.end(), [](const Plan &p) { return p.recommended; });
        // With recommended plans at rows 1 and 3 the difference is 1, so row 1 answers true and
        // row 3 false.
        return first != m_plans.end() && first - m_plans.begin() == index.row();
    }
    case SelectedRole: return plan.id == m_selectedPlanId;
    case AvailableRole: return plan.availableFor(m_cycle);
    case PriceTextRole: return priceText(plan, m_cycle);
    case PriceSuffixRole: return priceSuffix(plan, m_cycle);
    default: return {};
    }
}

QHash<int, QByteArray> PlanCardsModel::roleNames() const
{
    return {
        {PlanIdRole, "planId"},       {NameRole, "name"},         {SubtitleRole, "subtitle"},
        {IconRole, "icon"},           {AccentRole, "accent"},     {FeaturesRole, "features"},
        {RecommendedRole, "recommended"}, {SelectedRole, "selected"}, {AvailableRole, "available"},
        {PriceTextRole, "priceText"}, {PriceSuffixRole, "priceSuffix"},
    };
}
