/*
 * Asks the panel for JSON through the shared ApiClient and replaces any answer that is not an
 * object with an empty one, so the code behind it can look up keys without checking the type.
 */
#include "api/user_repository.h"

#include "api/api_client.h"

UserRepository::UserRepository(ApiClient &apiClient)
    : m_apiClient(apiClient)
{
}

QCoro::Task<nlohmann::ordered_json> UserRepository::fetchAppConfig()
{
    nlohmann::ordered_json answer = co_await m_apiClient.get(QStringLiteral("/api/v1/client/app/getVersion"), false);
    if (!answer.is_object())
        co_return nlohmann::ordered_json::object();
    co_return answer;
}

QCoro::Task<UserProfile> UserRepository::fetchProfile()
{
    // Awaited outside the try and before the second request: if this one throws, the account
    // details are not requested at all.
    nlohmann::ordered_json subscribe = co_await m_apiClient.get(QStringLiteral("/api/v1/user/getSubscribe"), true);
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    try {
        info = co_await m_apiClient.get(QStringLiteral("/api/v1/user/info"), true);
    } catch (...) {
        // The account details only complete the profile.
    }
    if (!subscribe.is_object())
        subscribe = nlohmann::ordered_json::object();
    if (!info.is_object())
        info = nlohmann::ordered_json::object();
    co_return UserProfile::fromSubscribeAndInfo(subscribe, info);
}
