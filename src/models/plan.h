#pragma once

#include "models/billing_cycle.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <array>
#include <vector>

// One subscription plan as the panel offers it, with the display texts the
// plan cards show. Immutable; built once per fetch.
class Plan
{
public:
    enum class Icon { globe, bolt, diamond };

    // The three built-in accents, by position in the panel's list.
    static constexpr quint32 kAccentZinc = 0xFF3F3F46;
    static constexpr quint32 kAccentInk = 0xFF18181B;
    static constexpr quint32 kAccentSlate = 0xFF52525B;

    QString id;
    QString name;
    QString subtitle;
    // Cents per cycle, indexed by BillingCycle; 0 where the cycle is not offered.
    std::array<qint64, 10> pricesCents{};
    Icon icon = Icon::globe;
    QColor accent = QColor::fromRgba(kAccentZinc);
    QStringList features; // 1 to 4 entries
    bool recommended = false;

    // Never fails: missing or mistyped members fall back to defaults.
    // `position` is the record's place in the panel's list.
    static Plan fromApi(const nlohmann::ordered_json &record, int position);

    qint64 priceCentsFor(BillingCycle cycle) const { return pricesCents[static_cast<size_t>(cycle)]; }
    // "15.00"; "0.00" for a cycle that is not offered.
    QString priceYuanFor(BillingCycle cycle) const;
    // The cycle has a positive price.
    bool availableFor(BillingCycle cycle) const { return priceCentsFor(cycle) > 0; }

    // The traffic line first, then up to three short pieces of the plan's
    // description (HTML or Markdown); "全球节点" when nothing is left.
    static QStringList _featuresFrom(const nlohmann::ordered_json &content, qint64 trafficGb);
};

using PlanList = std::vector<Plan>;
