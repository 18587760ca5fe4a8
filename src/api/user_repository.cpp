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
