#pragma once

#include "models/billing_cycle.h"
#include "models/plan.h"
#include "state/app_state.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

// The loaded plans as cards for the chosen billing cycle. Rows are reset only
// when a new plan list arrives; a new cycle or selection changes them in place.
class PlanCardsModel : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        PlanIdRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,
        IconRole, // Plan::Icon
        AccentRole,
        FeaturesRole,
        RecommendedRole,
        SelectedRole,
        AvailableRole,
        PriceTextRole, // "¥15.00" or "—"
        PriceSuffixRole, // "/月", empty when not offered or for one-time purchases
    };
    Q_ENUM(Role)

    explicit PlanCardsModel(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    int count() const { return int(m_plans.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

    // The price as a card shows it for a cycle.
    static QString priceText(const Plan &plan, BillingCycle cycle);
    static QString priceSuffix(const Plan &plan, BillingCycle cycle);

Q_SIGNALS:
    void stateChanged();
    void countChanged();

private:
    void follow();

    QPointer<AppState> m_state;
    QMetaObject::Connection m_connection;
    AsyncState<PlanList> m_source = AsyncState<PlanList>::idle();
    PlanList m_plans;
    BillingCycle m_cycle = BillingCycle::monthly;
    QString m_selectedPlanId;
};
