/*
 * Turns text into a storable form and back: the UTF-8 bytes are sealed, encoded as Base64 and
 * marked with the prefix. nullopt means failure, whereas an empty string is a valid result.
 */
#include "storage/data_protection.h"

#include <QStringDecoder>

#include <utility>

DataProtection::DataProtection(QString stateFolder)
    : m_sealer(std::move(stateFolder))
{
}

bool DataProtection::available()
{
    return m_sealer.canSeal();
}

std::optional<QString> DataProtection::protect(const QString &text)
{
    // Empty text needs no sealer, so this works even when sealing is unavailable.
    if (text.isEmpty())
        return QString();
    if (!m_sealer.canSeal())
        return std::nullopt;
    const std::optional<QByteArray> sealed = m_sealer.seal(text.toUtf8());
    if (!sealed)
        return std::nullopt;
    return prefix + QString::fromLatin1(sealed->toBase64());
}

std::optional<QString> DataProtection::unprotect(const QString &stored)
{
    if (!stored.startsWith(prefix))
        return stored;

    // Characters outside Latin-1 become '?', which the strict decoding rejects.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(prefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;

    const std::optional<QByteArray> plain = m_sealer.open(*decoded);
    if (!plain)
        return std::nullopt;

    // The flag keeps a leading U+FEFF that decoding would otherwise drop, so the text comes back
    // as it was given.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(*plain);
    // Invalid UTF-8 fails as a whole instead of returning text with replacement characters.
    if (utf8.hasError())
        return std::nullopt;
    return text;
}
