/*
 * Turns raw machine identifiers into text that can serve as a device id, with nullopt at each
 * stage for input that identifies no machine. The two parsers extract an id, appSpecificId()
 * hashes it with an application id, and tagged() adds the prefix and normalizes case.
 */
#include "platform/device_id_parsing.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUuid>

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
    static const QRegularExpression hex(QStringLiteral("^[A-Fa-f0-9]{32}$"));
    // Trimmed first, since the anchored pattern below would otherwise have to deal with
    // surrounding blanks and the line's end.
    const QString id = QString::fromLatin1(content).trimmed();
    if (!hex.match(id).hasMatch())
        return std::nullopt;
    return id;
}

std::optional<QString> appSpecificId(const std::optional<QString> &machineId, const QByteArray &appId)
{
    if (!machineId)
        return std::nullopt;
    const QByteArray key = QByteArray::fromHex(machineId->trimmed().toLatin1());
    // fromHex() skips characters that are not hex digits, so damaged text shows up here as a wrong
    // length.
    if (key.size() != 16 || key.count('\0') == key.size())
        return std::nullopt;
    QByteArray id = QMessageAuthenticationCode::hash(appId, key, QCryptographicHash::Sha256).left(16);
    // With 0xEB in both places, byte 6 becomes 0x4B and byte 8 becomes 0xAB.
    id[6] = char((id[6] & 0x0F) | 0x40); // version 4
    id[8] = char((id[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(id).toString(QUuid::WithoutBraces).toLower();
}

QByteArray applicationId()
{
    return QByteArray::fromHex("ded2db6709414a47ba6934b26a90b7fc");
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
