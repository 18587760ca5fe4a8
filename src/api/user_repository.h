#pragma once

#include <QCoroTask>

#include "models/user_profile.h"

#include <nlohmann/json.hpp>

class ApiClient;

// The account's profile and the client configuration the panel publishes.
// Keeps no cache: every call asks the panel. The client must outlive it.
class UserRepository
{
public:
    explicit UserRepository(ApiClient &apiClient);

    // The panel's client configuration ("ad_link_url", "windows_version",
    // "windows_download_url", ...) as an object; an empty object when the
    // panel sends anything else. Asked without the token.
    QCoro::Task<nlohmann::ordered_json> fetchAppConfig();

    // The subscription (its failure reaches the caller) completed by the
    // account answer when that one succeeds.
    virtual QCoro::Task<UserProfile> fetchProfile();

    virtual ~UserRepository() = default;

private:
    ApiClient &m_apiClient;
};
