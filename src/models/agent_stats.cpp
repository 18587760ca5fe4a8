#include "models/agent_stats.h"

#include "models/lenient_json.h"

qint64 AgentStats::_asInt(const nlohmann::ordered_json &value)
{
    if (value.is_string())
        return LenientJson::parseInteger(QString::fromStdString(value.get_ref<const std::string &>())).value_or(0);
    return LenientJson::numberToInteger(value).value_or(0);
}

QString AgentStats::yuan(qint64 cents)
{
    // Integer arithmetic keeps every amount exact; the magnitude is taken
    // unsigned so that the smallest qint64 does not overflow.
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
