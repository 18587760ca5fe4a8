/*
 * Builds the data of a plan card from one panel record and its position in the list. The traffic
 * figure is read first because both the subtitle and the feature list use it; _featuresFrom then
 * reduces the free-form description to a few short phrases. The position decides the icon and
 * accent, counts towards the recommendation, and stands in for a null id. Prices stay in cents
 * until priceYuanFor formats one.
 */
#include "models/plan.h"

#include "models/agent_stats.h"
#include "models/lenient_json.h"

#include <QRegularExpression>

namespace {

using LenientJson::member;

} // namespace

Plan Plan::fromApi(const nlohmann::ordered_json &record, int position)
{
    Plan plan;
    const qint64 traffic = AgentStats::_asInt(member(record, "transfer_enable"));

    const auto &name = member(record, "name");
    plan.name = name.is_null() ? QStringLiteral("套餐") : LenientJson::textForm(name);
    plan.features = _featuresFrom(member(record, "content"), traffic);

    // The second plan of the list is the one the operator puts forward.
    const QString lowerName = plan.name.toLower();
    plan.recommended = position == 1 || plan.name.contains(QStringLiteral("推荐"))
                       || plan.name.contains(QStringLiteral("专业")) || lowerName.contains(QStringLiteral("pro"));

    const auto &id = member(record, "id");
    plan.id = id.is_null() ? QString::number(position) : LenientJson::textForm(id);
    plan.subtitle = traffic < 1 ? QStringLiteral("灵活套餐") : QStringLiteral("流量 %1 GB / 周期").arg(traffic);

    for (const BillingCycle cycle : kAllBillingCycles) {
        const std::string key = BillingCycles::priceKey(cycle).toStdString();
        // The enumerator's value is the array index, so it must stay below the array's size of
        // ten.
        plan.pricesCents[static_cast<size_t>(cycle)] = AgentStats::_asInt(member(record, key.c_str()));
    }

    // Adding 3 before the second remainder keeps negative positions in range: -1 gives 2, and 4
    // gives 1.
    switch (((position % 3) + 3) % 3) {
    case 0:
        plan.icon = Icon::globe;
        plan.accent = QColor::fromRgba(kAccentZinc);
        break;
    case 1:
        plan.icon = Icon::bolt;
        plan.accent = QColor::fromRgba(kAccentInk);
        break;
    default:
        plan.icon = Icon::diamond;
        plan.accent = QColor::fromRgba(kAccentSlate);
        break;
    }
    return plan;
}

QString Plan::priceYuanFor(BillingCycle cycle) const
{
    return AgentStats::yuan(priceCentsFor(cycle));
}

QStringList Plan::_featuresFrom(const nlohmann::ordered_json &content, qint64 trafficGb)
{
    QStringList features;
    if (trafficGb > 0)
        features << QStringLiteral("%1 GB 流量").arg(trafficGb);

    if (content.is_string()) {
        QString text = QString::fromStdString(content.get_ref<const std::string &>());
        if (!text.trimmed().isEmpty()) {
            static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
            static const QRegularExpression markdownMark(QStringLiteral("[#*>\\-]"));
            static const QRegularExpression separator(QStringLiteral("[\\n,，、;；]"));
            // Tags go first, because the next replacement removes the ">" that the tag pattern
            // needs to find a tag's end.
            text.replace(tag, QStringLiteral(" "));
            text.replace(markdownMark, QStringLiteral(" "));
            for (const QString &piece : text.split(separator)) {
                // The traffic line counts towards the four, so a plan without one can take four
                // pieces.
                if (features.size() >= 4)
                    break;
                const QString trimmed = piece.trimmed();
                // Overlong pieces are dropped whole, not cut; the length counts UTF-16 units. A
                // piece that repeats the traffic line exactly is dropped as well.
                if (trimmed.isEmpty() || trimmed.size() > 12 || features.contains(trimmed))
                    continue;
                features << trimmed;
            }
        }
    }
    if (features.isEmpty())
        features << QStringLiteral("全球节点");
    return features.mid(0, 4);
}
