#include "platform/device_id_parsing.h"

#include <QRegularExpression>

namespace DeviceIdParsing {

std::optional<QString> machineGuidFromRegOutput(const QString &output)
{
    static const QRegularExpression guid(QStringLiteral("MachineGuid\\s+REG_SZ\\s+([A-Fa-f0-9-]+)"));
    const QRegularExpressionMatch match = guid.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> machineIdFromFile(const QByteArray &content)
{
    static const QRegularExpression hex(QStringLiteral("^[A-Fa-f0-9]+$"));
    const QString id = QString::fromLatin1(content).trimmed();
    if (!hex.match(id).hasMatch())
        return std::nullopt;
    return id;
}

std::optional<QString> tagged(const QString &tag, const std::optional<QString> &id)
{
    const QString text = id.value_or(QString()).trimmed().toLower();
    static const QRegularExpression noIdentity(QStringLiteral("^[0-]*$"));
    if (noIdentity.match(text).hasMatch())
        return std::nullopt;
    return tag + QLatin1Char(':') + text;
}

} // namespace DeviceIdParsing
