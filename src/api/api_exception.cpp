/*
 * Builds the exception that panel failures leave as, and decides which envelope codes count as
 * success. A failed answer enters through fromBody, which hands a JSON object to fromEnvelope;
 * that takes the code and message from the first usable members and falls back to the HTTP status.
 * networkDetail covers failures without a usable answer and sets no status. userMessage turns a
 * caught exception back into text for display.
 */
#include "api/api_exception.h"

#include "api/json_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The longest error text taken from an answer that is not JSON.
constexpr qsizetype _kMaxBodyMessage = 200;

// The first member, in order, whose text form is non-blank once trimmed.
std::optional<QString> _firstNonEmpty(const nlohmann::ordered_json &object, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const auto found = object.find(name);
        if (found == object.end() || found->is_null())
            continue;
        const QString text = jsonTextForm(*found).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

// Gives a reference into the object, or to a static null that outlives the call, so an absent
// member and a null one look alike to the caller. A found member's reference holds only while the
// object lives.
const nlohmann::ordered_json &_member(const nlohmann::ordered_json &object, const char *name)
{
    static const nlohmann::ordered_json none;
    const auto found = object.find(name);
    return found == object.end() ? none : *found;
}

// An integer as decimal text, a fraction truncated toward zero, with no
// overflow for values beyond the integer range.
QString _truncatedNumber(const nlohmann::ordered_json &number)
{
    // Unsigned comes first because is_number_integer is also true for unsigned values, and one
    // above the signed 64-bit maximum would come out wrong through the branch below.
    if (number.is_number_unsigned())
        return QString::number(number.get<std::uint64_t>());
    if (number.is_number_integer())
        return QString::number(number.get<std::int64_t>());
    const double truncated = std::trunc(number.get<double>());
    // -0.5 truncates to negative zero, which compares equal to 0 and so gives a plain 0 without a
    // sign.
    return truncated == 0 ? QStringLiteral("0") : QString::number(truncated, 'f', 0);
}

} // namespace

// m_what is built from the member because the parameter has been moved from by then; m_message
// must therefore stay declared before m_what in the class.
ApiException::ApiException(QString message, QString code, std::optional<int> statusCode)
    : m_message(std::move(message))
    , m_code(std::move(code))
    , m_statusCode(statusCode)
    , m_what(m_message.toStdString())
{
}

// The code is checked beside the status because an envelope can report 401 inside a 200 answer,
// which gives AUTH_401 with status 200.
bool ApiException::isUnauthorized() const
{
    return m_statusCode == 401 || m_statusCode == 403 || m_code == QLatin1String("AUTH_401")
        || m_code == QLatin1String("AUTH_403");
}

QString ApiException::_codeForStatus(int status)
{
    if (status == 401)
        return QStringLiteral("AUTH_401");
    if (status == 403)
        return QStringLiteral("AUTH_403");
    return QStringLiteral("HTTP_") + QString::number(status);
}

QString ApiException::defaultMessage(int status)
{
    switch (status) {
    case 401:
        return QStringLiteral("登录已过期，请重新登录");
    case 403:
        return QStringLiteral("没有权限或登录已失效");
    case 404:
        return QStringLiteral("接口不存在，请检查面板版本");
    case 408:
        return QStringLiteral("请求超时，请稍后再试");
    case 429:
        return QStringLiteral("请求过于频繁，请稍后再试");
    case 500:
    case 502:
    case 503:
    case 504:
        return QStringLiteral("面板服务暂时不可用，请稍后再试");
    default:
        return QStringLiteral("请求失败，请稍后再试");
    }
}

std::optional<QString> ApiException::_codeForValue(const nlohmann::ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number()) {
        const double number = value.get<double>();
        // Compared as a double, so 401 and 401.0 both match, while 403.7 matches neither test and
        // becomes API_403.
        if (number == 401)
            return QStringLiteral("AUTH_401");
        if (number == 403)
            return QStringLiteral("AUTH_403");
        return QStringLiteral("API_") + _truncatedNumber(value);
    }
    const QString text = jsonTextForm(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text == QLatin1String("401"))
        return QStringLiteral("AUTH_401");
    if (text == QLatin1String("403"))
        return QStringLiteral("AUTH_403");
    static const QRegularExpression others(QStringLiteral("[^A-Z0-9_]+"));
    // Each run of other characters becomes a single underscore after upper-casing: "token expired"
    // gives TOKEN_EXPIRED.
    return text.toUpper().replace(others, QStringLiteral("_"));
}

// Null and blank codes count as success. Numbers must equal 0 or 200 exactly, so 201 is a failure;
// text is compared trimmed and in lower case, so "Success" passes.
bool ApiException::isSuccessCode(const nlohmann::ordered_json &value)
{
    if (value.is_null())
        return true;
    if (value.is_number()) {
        const double number = value.get<double>();
        return number == 0 || number == 200;
    }
    const QString text = jsonTextForm(value).trimmed().toLower();
    return text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("200") || text == QLatin1String("success");
}

ApiException ApiException::fromEnvelope(const nlohmann::ordered_json &object, int status)
{
    const nlohmann::ordered_json *codeValue = &_member(object, "code");
    // Only null moves the search on. A blank text code stops it here and later falls back to the
    // status: with status 500, a blank code beside an error_code of 5 gives HTTP_500.
    if (codeValue->is_null())
        codeValue = &_member(object, "error_code");
    if (codeValue->is_null())
        codeValue = &_member(object, "errorCode");

    QString code = _codeForValue(*codeValue).value_or(_codeForStatus(status));
    QString message = _firstNonEmpty(object, {"message", "msg", "error", "detail"}).value_or(defaultMessage(status));
    return ApiException(std::move(message), std::move(code), status);
}

ApiException ApiException::fromBody(const QString &text, int status)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return ApiException(defaultMessage(status), _codeForStatus(status), status);
    // JSON that is not an object, such as a list or a quoted string, has no members to read and
    // goes on to the plain text rules below, like text that does not parse.
    const auto parsed = parsePanelJson(trimmed.toStdString());
    if (parsed.is_object())
        return fromEnvelope(parsed, status);
    // A page of markup (a proxy's or web server's error page) says nothing to
    // the user; other text is shown, but never more than a short message.
    if (trimmed.startsWith(QLatin1Char('<')))
        return ApiException(defaultMessage(status), _codeForStatus(status), status);
    // If a surrogate pair sits at indexes 199 and 200, a cut at 200 would split it, so the length
    // drops to 199.
    qsizetype length = std::min(trimmed.size(), _kMaxBodyMessage);
    if (length < trimmed.size() && trimmed.at(length - 1).isHighSurrogate())
        --length; // never half a character
    return ApiException(trimmed.left(length), _codeForStatus(status), status);
}

ApiException ApiException::networkDetail(const QString &detail)
{
    QString message = QStringLiteral("无法连接面板服务器");
    const QString trimmed = detail.trimmed();
    if (!trimmed.isEmpty())
        message += QStringLiteral("：") + trimmed;
    message += QStringLiteral("。Windows 登录请求已使用直连模式，不依赖本机 VPN/代理。");
    return ApiException(std::move(message), QStringLiteral("NETWORK_UNREACHABLE"));
}

QString ApiException::userMessage(std::exception_ptr error, const QString &fallback)
{
    // std::rethrow_exception needs a non-null pointer, so an empty one has to return before the
    // try.
    if (!error)
        return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.message();
    } catch (...) {
        // Other exception types give the caller's fallback, so their own text does not reach the
        // user.
        return fallback;
    }
}
