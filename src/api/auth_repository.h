#pragma once

#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

class ApiClient;
class TokenStore;

// Signs in, registers, checks whether the stored login is still valid and
// signs out. The only writer of the login token. Both services must outlive it.
class AuthRepository
{
public:
    AuthRepository(ApiClient &apiClient, TokenStore &tokenStore);

    // Complete when the new login is stored; fail with ApiException (or the
    // credential store's StorageError), storing nothing on a panel failure.
    QCoro::Task<> login(QString email, QString password, bool rememberPassword);
    QCoro::Task<> registerAccount(QString email, QString password, QString inviteCode, bool rememberPassword);

    // False only on an explicit refusal (which also clears the login) or when
    // no token is stored; panel and connection failures keep the user signed in.
    QCoro::Task<bool> isLoggedIn();
    QCoro::Task<> logout();
    QCoro::Task<> loadPersistedToken();

    static bool _isLoggedInResult(const nlohmann::ordered_json &answer);

private:
    QCoro::Task<> _persist(nlohmann::ordered_json answer, QString email, QString password, bool rememberPassword);

    ApiClient &m_apiClient;
    TokenStore &m_tokenStore;
};
