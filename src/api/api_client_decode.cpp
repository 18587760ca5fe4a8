/*
 * Turns an answer's raw bytes into the value a caller gets or the ApiException it stands for. The
 * body becomes text by its charset, the HTTP status is judged next, and only then is the text
 * parsed and its envelope opened. A status outside 2xx, unparsable text and a failing code each
 * end in a throw.
 */
#include "api/api_client.h"

#include "api/api_exception.h"
#include "api/json_text.h"

#include <QStringDecoder>

// Decoding an answer is kept apart from the transport: it needs no network and
// is what hostile bytes from a panel reach first.

QString ApiClient::_decodeBody(const QByteArray &contentType, const QByteArray &body)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals > 0 && parameter.left(equals).trimmed().toLower() == "charset") {
            charset = parameter.mid(equals + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }

    // Without a charset, JSON is read as UTF-8 and other types as Latin-1. A charset the decoder
    // does not know also ends at Latin-1, even for JSON.
    if (charset.isEmpty() && mediaType == "application/json")
        return QString::fromUtf8(body);
    if (!charset.isEmpty()) {
        // Malformed bytes become replacement characters rather than failing.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

nlohmann::ordered_json ApiClient::_decodeResponse(int status, const QByteArray &contentType, const QByteArray &body)
{
    const QString text = _decodeBody(contentType, body);
    if (status < 200 || status > 299)
        throw ApiException::fromBody(text, status);
    // Reached only with a 2xx status: an empty 204 gives null, while an empty 500 has already
    // thrown.
    if (text.isEmpty())
        return nullptr;

    auto decoded = parsePanelJson(text.toStdString());
    if (decoded.is_discarded())
        throw ApiException(QStringLiteral("响应解析失败"), QStringLiteral("API_ERROR"), status);
    if (!decoded.is_object())
        return decoded;

    const auto code = decoded.find("code");
    if (code != decoded.end() && !ApiException::isSuccessCode(*code))
        throw ApiException::fromEnvelope(decoded, status);
    const auto data = decoded.find("data");
    if (data != decoded.end())
        return std::move(*data);
    return decoded;
}
