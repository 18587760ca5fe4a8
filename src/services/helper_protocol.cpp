/*
 * Encodes the messages between client and helper as single JSON lines and splits received bytes
 * back into lines. Writers leave out optional members that are unset; readers check a member's
 * type before using it, so a wrong one becomes a default instead of an exception. After each
 * append(), call next() until it returns nothing, then ask overflowed() whether more bytes are
 * awaited or the limit was passed.
 */
#include "services/helper_protocol.h"

#include <algorithm>

namespace HelperProtocol {

namespace {

std::optional<QString> _optionalText(const Json &json, const char *key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

qint64 _integer(const Json &json, const char *key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_number_integer() ? found->get<qint64>() : 0;
}

} // namespace

QByteArray encode(const Json &message)
{
    // Compact dump() escapes line breaks inside strings, so the one appended below is the only one
    // in the message. The replace handler turns invalid UTF-8 into U+FFFD, where the default
    // handler would throw.
    QByteArray line = QByteArray::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace));
    line.append('\n');
    return line;
}

Json statusToJson(const ProxyStatus &status)
{
    Json json = {
        {"running", status.running},
        {"uplinkBytes", status.uplinkBytes},
        {"downlinkBytes", status.downlinkBytes},
    };
    if (status.startedAt)
        json["startedAt"] = status.startedAt->toMSecsSinceEpoch();
    if (status.errorCode)
        json["errorCode"] = status.errorCode->toStdString();
    if (status.errorDetail)
        json["errorDetail"] = status.errorDetail->toStdString();
    return json;
}

ProxyStatus statusFromJson(const Json &json)
{
    ProxyStatus status;
    if (!json.is_object())
        return status;
    const auto running = json.find("running");
    status.running = running != json.end() && running->is_boolean() && running->get<bool>();
    if (json.contains("startedAt") && json["startedAt"].is_number_integer())
        status.startedAt = QDateTime::fromMSecsSinceEpoch(json["startedAt"].get<qint64>(), Qt::UTC);
    // Start time and byte counts are kept only for a running tunnel; the error members below are
    // read either way, since a stopped one may carry the reason.
    if (status.running) {
        status.uplinkBytes = _integer(json, "uplinkBytes");
        status.downlinkBytes = _integer(json, "downlinkBytes");
    } else {
        status.startedAt.reset();
    }
    status.errorCode = _optionalText(json, "errorCode");
    status.errorDetail = _optionalText(json, "errorDetail");
    return status;
}

Json factsToJson(const CoreReportFacts &facts)
{
    Json output = Json::array();
    // With 55 lines the loop starts at 15 and keeps the newest 40. Cut lines of 401 three-byte
    // characters make 40 × 401 × 3 = 48,120 bytes, within the 65,536 of kMaxLineBytes.
    for (qsizetype i = std::max<qsizetype>(0, facts.recentOutput.size() - kMaxReportLines); i < facts.recentOutput.size(); ++i) {
        QString line = facts.recentOutput.at(i);
        if (line.size() > kMaxReportLineChars)
            line = line.left(kMaxReportLineChars) + QStringLiteral("…");
        output.push_back(line.toStdString());
    }
    return {{"version", facts.version.toStdString()}, {"manifestCheck", facts.manifestCheck.toStdString()}, {"recentOutput", std::move(output)}};
}

CoreReportFacts factsFromJson(const Json &json)
{
    CoreReportFacts facts;
    if (!json.is_object())
        return facts;
    facts.version = _optionalText(json, "version").value_or(QString());
    facts.manifestCheck = _optionalText(json, "manifestCheck").value_or(QString());
    const auto output = json.find("recentOutput");
    if (output != json.end() && output->is_array()) {
        for (const Json &line : *output) {
            if (line.is_string())
                facts.recentOutput << QString::fromStdString(line.get<std::string>());
        }
    }
    return facts;
}

Json errorToJson(const ProxyException &error)
{
    Json json = {{"code", error.code().toStdString()}, {"message", error.message().toStdString()}};
    if (error.detail())
        json["detail"] = error.detail()->toStdString();
    return json;
}

ProxyException errorFromJson(const Json &json)
{
    const QString code = json.is_object() ? _optionalText(json, "code").value_or(QString()) : QString();
    const QString message = json.is_object() ? _optionalText(json, "message").value_or(QString()) : QString();
    // Both members are needed: if either is missing, empty or not text, a general start failure
    // replaces the whole error, its detail included.
    if (code.isEmpty() || message.isEmpty())
        return ProxyException(QStringLiteral("CORE_START_FAILED"), ProxyException::_readableForCode(QStringLiteral("CORE_START_FAILED")),
                              QStringLiteral("the system helper sent a malformed error"));
    return ProxyException(code, message, json.is_object() ? _optionalText(json, "detail") : std::nullopt);
}

void LineReader::append(const QByteArray &bytes)
{
    m_buffer.append(bytes);
}

std::optional<QByteArray> LineReader::next()
{
    // An overflow is final: the position in the stream is lost with the cleared buffer, and
    // nothing resets the flag.
    if (m_overflowed)
        return std::nullopt;
    const qsizetype end = m_buffer.indexOf('\n', m_scanned);
    if (end < 0) {
        // After 100 bytes without a line break the next search starts at byte 100, so a line
        // arriving in pieces is not searched again from the front.
        m_scanned = m_buffer.size();
        if (m_buffer.size() > kMaxLineBytes) {
            m_overflowed = true;
            m_buffer.clear();
        }
        return std::nullopt;
    }
    // Catches an overlong line that arrived together with its break: 65,536 bytes pass, 65,537 do
    // not.
    if (end > kMaxLineBytes) {
        m_overflowed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    QByteArray line = m_buffer.left(end);
    m_buffer.remove(0, end + 1);
    m_scanned = 0;
    return line;
}

} // namespace HelperProtocol
