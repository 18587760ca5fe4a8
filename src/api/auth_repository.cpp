/*
 * Turns panel answers into a stored login, and a stored login into a yes or no. login and
 * registerAccount post the credentials and hand the answer to _persist, which checks it before the
 * token store is touched. isLoggedIn loads the store first, then asks the panel, and clears the
 * store only when the answer or the error is a refusal.
 */
#include "api/auth_repository.h"

#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/json_text.h"
#include "api/token_store.h"

AuthRepository::AuthRepository(ApiClient &apiClient, TokenStore &tokenStore)
    : m_apiClient(apiClient)
    , m_tokenStore(tokenStore)
{
}

QCoro::Task<> AuthRepository::login(QString email, QString password, bool rememberPassword)
{
    const nlohmann::ordered_json body = {{"email", email.toStdString()}, {"password", password.toStdString()}};
    nlohmann::ordered_json answer = co_await m_apiClient.post(QStringLiteral("/api/v1/passport/auth/login"), false, body);
    co_await _persist(std::move(answer), email, password, rememberPassword);
}

QCoro::Task<> AuthRepository::registerAccount(QString email, QString password, QString inviteCode, bool rememberPassword)
{
    nlohmann::ordered_json body = {{"email", email.toStdString()}, {"password", password.toStdString()}};
    if (!inviteCode.isEmpty())
        body["invite_code"] = inviteCode.toStdString();
    body["device_id"] = (co_await m_tokenStore.deviceId()).toStdString();
    nlohmann::ordered_json answer = co_await m_apiClient.post(QStringLiteral("/api/v1/passport/auth/register"), false, body);
    // A successful registration signs the user in at once.
    co_await _persist(std::move(answer), email, password, rememberPassword);
}

QCoro::Task<> AuthRepository::_persist(nlohmann::ordered_json answer, QString email, QString password, bool rememberPassword)
{
    if (!answer.is_object())
        throw ApiException(QStringLiteral("登录响应无效"), QStringLiteral("API_ERROR"));

    // An absent key, a null and an empty string all count as no token. Testing null first matters,
    // because jsonTextForm would turn it into the text "null".
    const auto token = answer.find("auth_data");
    const QString tokenText = token == answer.end() || token->is_null() ? QString() : jsonTextForm(*token);
    if (tokenText.isEmpty())
        throw ApiException(QStringLiteral("未获取到登录凭证"), QStringLiteral("API_ERROR"));

    // The e-mail as the panel writes it, when it says.
    const auto panelEmail = answer.find("email");
    const QString keptEmail = panelEmail == answer.end() || panelEmail->is_null() ? email : jsonTextForm(*panelEmail);

    // Comes after both checks, so a rejected answer leaves the earlier login as it was.
    co_await m_tokenStore.save(tokenText, keptEmail, password, rememberPassword);
}

QCoro::Task<bool> AuthRepository::isLoggedIn()
{
    // hasToken looks at memory only, so the load must come first. A load failure reaches the
    // caller, as this is outside the try block.
    co_await loadPersistedToken();
    if (!m_tokenStore.hasToken())
        co_return false;

    // Carries the verdict out of the try block, because C++ does not allow co_await inside a catch
    // handler and clear() has to be awaited.
    bool refused = false;
    try {
        const nlohmann::ordered_json answer = co_await m_apiClient.get(QStringLiteral("/api/v1/user/checkLogin"));
        refused = !_isLoggedInResult(answer);
    } catch (const ApiException &error) {
        // Without a working panel the stored login stays.
        refused = error.isUnauthorized();
    }
    if (!refused)
        co_return true;
    co_await m_tokenStore.clear();
    co_return false;
}

// Only an explicit no gives false; an answer in an unexpected shape leaves the user signed in.
// {"is_login": 0} gives false and {"is_login": "TRUE"} gives true, as do {} and {"is_login":
// null}.
bool AuthRepository::_isLoggedInResult(const nlohmann::ordered_json &answer)
{
    if (answer.is_boolean())
        return answer.get<bool>();
    if (!answer.is_object())
        return true;
    const auto flag = answer.find("is_login");
    if (flag == answer.end())
        return true;
    if (flag->is_boolean())
        return flag->get<bool>();
    // Read as a double so that 0 and 0.0 both mean no and a fraction is not cut to zero.
    if (flag->is_number())
        return flag->get<double>() != 0;
    if (flag->is_string()) {
        const QString text = jsonTextForm(*flag).toLower();
        return text == QLatin1String("true") || text == QLatin1String("1");
    }
    return true;
}

QCoro::Task<> AuthRepository::logout()
{
    return m_tokenStore.clear();
}

QCoro::Task<> AuthRepository::loadPersistedToken()
{
    return m_tokenStore.load();
}
