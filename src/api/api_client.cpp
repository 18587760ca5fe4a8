#include "api/api_client.h"

#include "api/api_exception.h"
#include "api/token_store.h"
#include "util/detached.h"
#include "util/error_history.h"

#include <QCoroSignal>
#include <QLocale>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

struct _DeleteLater
{
    void operator()(QObject *object) const
    {
        // The handlers below refer to the request's frame, which ends here.
        QObject::disconnect(object, nullptr, object, nullptr);
        object->deleteLater();
    }
};

// Thrown when the client goes away while a request waits; nobody is left to
// show it.
std::logic_error _clientGone()
{
    return std::logic_error("VeyraVPN: the panel client was destroyed during a request");
}

// How much of an answer may wait in memory for this thread to take it.
constexpr qint64 _kReadBuffer = 256 * 1024;

QString _tooLarge(qint64 maxBytes)
{
    return QStringLiteral("面板回答过大（超过 %1）").arg(QLocale::c().formattedDataSize(maxBytes, 0));
}

} // namespace

QNetworkAccessManager *directHttpClient(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setProxy(QNetworkProxy::NoProxy);
    // Qt would send the request's headers (the login token) and a POST body
    // (the password) on to wherever a 3xx points: redirects are not followed.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

ApiClient::ApiClient(TokenStore &tokenStore, QStringList baseUrls, Limits limits, QObject *parent)
    : QObject(parent)
    , m_tokenStore(tokenStore)
    , m_http(directHttpClient(this))
    , m_baseUrls(std::move(baseUrls))
    , m_limits(limits)
{
}

QCoro::Task<nlohmann::ordered_json> ApiClient::get(QString path, bool auth)
{
    return _sendRecorded(QByteArrayLiteral("GET"), std::move(path), auth, std::nullopt);
}

QCoro::Task<nlohmann::ordered_json> ApiClient::post(QString path, bool auth, std::optional<nlohmann::ordered_json> body)
{
    return _sendRecorded(QByteArrayLiteral("POST"), std::move(path), auth, std::move(body));
}

QCoro::Task<nlohmann::ordered_json> ApiClient::_sendRecorded(QByteArray method, QString path, bool auth,
                                                             std::optional<nlohmann::ordered_json> body)
{
    try {
        co_return co_await _send(std::move(method), std::move(path), auth, std::move(body));
    } catch (const ApiException &e) {
        // Every panel failure ends up here, whichever screen shows it.
        ErrorHistory::instance().record(e.code(), e.message());
        throw;
    }
}

void ApiClient::_resolveStartIndex()
{
    if (m_startIndexResolved)
        return;
    m_startIndexResolved = true;
    if (const std::optional<QString> &stored = m_tokenStore.baseUrl()) {
        const int position = m_baseUrls.indexOf(*stored);
        if (position >= 0)
            m_workingIndex = position;
    }
}

void ApiClient::_markWorking(int index)
{
    const QString &url = m_baseUrls.at(index);
    if (index == m_workingIndex && m_tokenStore.baseUrl() == url)
        return;
    m_workingIndex = index;
    Detached::start(m_tokenStore.saveBaseUrl(url));
}

QCoro::Task<nlohmann::ordered_json> ApiClient::_send(QByteArray method, QString path, bool auth,
                                                     std::optional<nlohmann::ordered_json> body)
{
    QPointer<ApiClient> self(this);
    co_await m_tokenStore.load();
    if (!self)
        throw _clientGone();
    _resolveStartIndex();

    const QByteArray payload = body ? QByteArray::fromStdString(body->dump()) : QByteArray();
    const std::optional<QString> &token = m_tokenStore.authData();
    const QByteArray authorization = auth && token && !token->isEmpty()
        ? QByteArrayLiteral("Bearer ") + token->toUtf8()
        : QByteArray();

    if (m_baseUrls.isEmpty())
        throw ApiException(QStringLiteral("面板地址未配置，请设置 API_BASE_URL"), QStringLiteral("API_ERROR"));

    std::optional<ApiException> lastFailure;
    const qsizetype count = m_baseUrls.size();
    const qsizetype start = m_workingIndex;
    for (qsizetype attempt = 0; attempt < count; ++attempt) {
        const int index = int((start + attempt) % count);
        const QString baseUrl = m_baseUrls.at(index);
        const std::optional<QUrl> url = _buildUri(baseUrl, path);
        if (!url) {
            lastFailure = ApiException(QStringLiteral("面板地址无效：") + baseUrl, QStringLiteral("API_ERROR"));
            continue;
        }

        QNetworkRequest request(*url);
        request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
        request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
        if (!authorization.isEmpty())
            request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);

        const Exchange exchange = co_await _exchange(request, method, payload);
        if (!self)
            throw _clientGone();
        if (exchange.answered) {
            // The first server that answers decides, whatever the status.
            _markWorking(index);
            co_return _decodeResponse(exchange.status, exchange.contentType, exchange.body);
        }
        lastFailure = ApiException::networkDetail(exchange.failure);
        // A POST that may have reached the panel may have created an order or
        // a ticket there: sending it again could make a second one.
        if (method == "POST" && exchange.reachedServer)
            throw *lastFailure;
    }
    throw lastFailure.value_or(ApiException::networkDetail(QStringLiteral("所有面板地址均不可达")));
}

QCoro::Task<ApiClient::Exchange> ApiClient::_exchange(QNetworkRequest request, QByteArray method, QByteArray payload)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::unique_ptr<QNetworkReply, _DeleteLater> reply(
        method == "POST" ? m_http->post(request, payload) : m_http->get(request));
    // Without a bound, Qt's network thread reads a fast server as fast as it
    // can and queues every piece for this thread: gigabytes before the size
    // check below sees the first of them. Bounded, it waits for us to read.
    reply->setReadBufferSize(_kReadBuffer);

    enum class Limit { none, connect, request, size };
    Limit hit = Limit::none;
    Exchange exchange;
    const auto stop = [&hit, &reply](Limit limit) {
        hit = limit;
        reply->abort();
    };
    QTimer connectTimer;
    QTimer requestTimer;
    connectTimer.setSingleShot(true);
    requestTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply.get(), [&stop] { stop(Limit::connect); });
    QObject::connect(&requestTimer, &QTimer::timeout, reply.get(), [&stop] { stop(Limit::request); });
    // Connected once TLS is up, the request went out or an answer started.
    QObject::connect(reply.get(), &QNetworkReply::encrypted, &connectTimer, &QTimer::stop);
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &connectTimer, &QTimer::stop);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    // The answer is taken as it arrives, so that a server pushing without end
    // is stopped at the limit instead of filling the memory.
    const qint64 maxBytes = m_limits.answerBytes;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes)
            stop(Limit::size);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        if (hit != Limit::none)
            return;
        exchange.body += reply->read(maxBytes + 1 - exchange.body.size());
        if (exchange.body.size() > maxBytes)
            stop(Limit::size);
    });
    connectTimer.start(m_limits.connect);
    requestTimer.start(m_limits.request);

    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);

    switch (hit) {
    case Limit::request:
        exchange.failure = QStringLiteral("请求超时（%1s）").arg(double(m_limits.request.count()) / 1000.0);
        co_return exchange;
    case Limit::connect:
        // Nothing went out yet (the connect limit stops once the request is sent).
        exchange.failure = QStringLiteral("Connection timed out");
        exchange.reachedServer = false;
        co_return exchange;
    case Limit::size:
        exchange.failure = _tooLarge(maxBytes);
        co_return exchange;
    case Limit::none:
        break;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // HTTP error statuses arrive as content or server errors (201 and up);
    // lower codes are connection and proxy failures, answer or not.
    if (status.isValid() && (error == QNetworkReply::NoError || error > QNetworkReply::UnknownProxyError)) {
        exchange.body += reply->read(maxBytes + 1 - exchange.body.size());
        if (exchange.body.size() > maxBytes) {
            exchange.failure = _tooLarge(maxBytes);
            co_return exchange;
        }
        exchange.answered = true;
        exchange.status = status.toInt();
        exchange.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
        co_return exchange;
    }
    exchange.failure = reply->errorString();
    // Only these failures happen before the request can have left.
    exchange.reachedServer = error != QNetworkReply::ConnectionRefusedError && error != QNetworkReply::HostNotFoundError
        && error != QNetworkReply::SslHandshakeFailedError;
    co_return exchange;
}

std::optional<QUrl> ApiClient::_buildUri(const QString &baseUrl, const QString &path, bool httpsOnly)
{
    const QString trimmed = baseUrl.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    if (httpsOnly && url.scheme() != QLatin1String("https"))
        return std::nullopt;

    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    QString requestPath = mark < 0 ? path : path.left(mark);
    const QString query = mark < 0 ? QString() : path.mid(mark + 1);
    if (requestPath.startsWith(QLatin1Char('/')))
        requestPath.remove(0, 1);

    QString fullPath = url.path(QUrl::FullyEncoded);
    if (!fullPath.endsWith(QLatin1Char('/')))
        fullPath += QLatin1Char('/');
    fullPath += requestPath;
    url.setPath(fullPath, QUrl::TolerantMode);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::TolerantMode);
    return url;
}
