/*
 * Turns a node's latency into a label and a bar count, and a country code into a marker colour.
 * Both latency rules pass their input through one filter, so they agree on what counts as
 * unmeasured; the QML overloads map a negative int to an absent value and call the same rules.
 */
#include "components/node_display.h"

#include <QHash>

namespace {

std::optional<int> measured(std::optional<int> latencyMs)
{
    // Zero is a measurement: it reads "0ms" and fills four bars, while -1 becomes absent and reads
    // "--" with none.
    return latencyMs && *latencyMs >= 0 ? latencyMs : std::nullopt;
}

std::optional<int> fromQml(int latencyMs)
{
    return latencyMs < 0 ? std::nullopt : std::optional<int>(latencyMs);
}

} // namespace

namespace NodeDisplayRules {

QString latencyLabel(std::optional<int> latencyMs)
{
    const auto value = measured(latencyMs);
    return value ? QString::number(*value) + QStringLiteral("ms") : QStringLiteral("--");
}

int latencyBars(std::optional<int> latencyMs)
{
    const auto value = measured(latencyMs);
    if (!value)
        return 0;
    // Both limits are inclusive: 200 gives four bars, 201 gives three and 301 gives two, so zero
    // bars only ever means unmeasured.
    if (*value <= 200)
        return 4;
    if (*value <= 300)
        return 3;
    return 2;
}

QColor countryColor(const QString &iso)
{
    static const QHash<QString, quint32> colours = {
        {QStringLiteral("JP"), 0xFFBC002D}, {QStringLiteral("HK"), 0xFFDE2910}, {QStringLiteral("SG"), 0xFFED2939},
        {QStringLiteral("US"), 0xFF3C3B6E}, {QStringLiteral("DE"), 0xFF111111}, {QStringLiteral("GB"), 0xFF012169},
        {QStringLiteral("TW"), 0xFF0B4EA2}, {QStringLiteral("KR"), 0xFF0047A0}, {QStringLiteral("CN"), 0xFFDE2910},
        {QStringLiteral("VN"), 0xFFDA251D}, {QStringLiteral("TH"), 0xFF2D2A4A}, {QStringLiteral("MY"), 0xFF010066},
        {QStringLiteral("PH"), 0xFF0038A8}, {QStringLiteral("ID"), 0xFFCE1126}, {QStringLiteral("IN"), 0xFFFF9933},
        {QStringLiteral("AE"), 0xFF00732F}, {QStringLiteral("CA"), 0xFFD52B1E}, {QStringLiteral("BR"), 0xFF009C3B},
        {QStringLiteral("FR"), 0xFF0055A4}, {QStringLiteral("NL"), 0xFFAE1C28}, {QStringLiteral("RU"), 0xFF0039A6},
        {QStringLiteral("TR"), 0xFFE30A17}, {QStringLiteral("AU"), 0xFF00247D}, {QStringLiteral("XX"), 0xFF8E8E93},
    };
    // The lookup does not fold case, so "jp" gets the same grey as "XX".
    return QColor::fromRgba(colours.value(iso, 0xFF8E8E93));
}

} // namespace NodeDisplayRules

QString NodeDisplay::latencyLabel(int latencyMs)
{
    return NodeDisplayRules::latencyLabel(fromQml(latencyMs));
}

int NodeDisplay::latencyBars(int latencyMs)
{
    return NodeDisplayRules::latencyBars(fromQml(latencyMs));
}
