#pragma once

#include "api/api_config.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

class TokenStore;

// A network access manager that never uses a system or environment proxy, so
// that signing in works whether or not a VPN or other proxy is running.
QNetworkAccessManager *directHttpClient(QObject *parent);

// How long a request may take (to connect, and as a whole) and how large its
// answer may be.
struct ApiClientLimits
{
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    std::chrono::milliseconds request{std::chrono::seconds(25)};
    qint64 answerBytes = 4 * 1024 * 1024;
};

// Every panel request goes through here. The panel has several mirror base
// URLs: each request tries them in ring order from the one that last answered
// (remembered in the token store across runs) until one answers with any HTTP
// status. A POST goes to the next one only when it cannot have reached a
// server, so a slow panel never gets an order or a ticket twice. Redirects are
// not followed (a 3xx is an answer like any other) and an answer larger than
// the limit is a transport failure. Answers are unwrapped from the panel's
// envelope; every failure leaves as an ApiException. TLS certificates are
// always verified; a release build only talks https.
class ApiClient : public QObject
{
    Q_OBJECT

public:
    using Limits = ApiClientLimits;

    // `tokenStore` must outlive the client.
    ApiClient(TokenStore &tokenStore, QStringList baseUrls, Limits limits = Limits(), QObject *parent = nullptr);

    // The answer's "data" (object, list, text, number, boolean or null); the
    // whole JSON when there is no "data" member; null for an empty body.
    QCoro::Task<nlohmann::ordered_json> get(QString path, bool auth = true);
    QCoro::Task<nlohmann::ordered_json> post(QString path, bool auth,
                                             std::optional<nlohmann::ordered_json> body = std::nullopt);

    const QStringList &baseUrls() const { return m_baseUrls; }
    const Limits &limits() const { return m_limits; }
    int workingIndex() const { return m_workingIndex; }

    // The request URL for a base URL and a path that may carry a query, or
    // nothing when the base URL is unusable; with `httpsOnly` (a release
    // build), any other scheme is unusable.
    static std::optional<QUrl> _buildUri(const QString &baseUrl, const QString &path,
                                         bool httpsOnly = !devOverridesEnabled());
    // The unwrapped value of an answer, or the ApiException it stands for.
    static nlohmann::ordered_json _decodeResponse(int status, const QByteArray &contentType, const QByteArray &body);
    // The body as text by the charset of its content type.
    static QString _decodeBody(const QByteArray &contentType, const QByteArray &body);

private:
    struct Exchange
    {
        bool answered = false;
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        QString failure;        // why there was no answer
        bool reachedServer = true; // whether the request may have been delivered
    };

    QCoro::Task<nlohmann::ordered_json> _sendRecorded(QByteArray method, QString path, bool auth,
                                                      std::optional<nlohmann::ordered_json> body);
    QCoro::Task<nlohmann::ordered_json> _send(QByteArray method, QString path, bool auth,
                                              std::optional<nlohmann::ordered_json> body);
    QCoro::Task<Exchange> _exchange(QNetworkRequest request, QByteArray method, QByteArray payload);
    void _resolveStartIndex();
    void _markWorking(int index);

    TokenStore &m_tokenStore;
    QNetworkAccessManager *m_http;
    const QStringList m_baseUrls;
    const Limits m_limits;
    int m_workingIndex = 0;
    bool m_startIndexResolved = false;
};
