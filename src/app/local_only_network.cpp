/*
 * Gives the QML engine a network manager that filters requests by URL scheme. create() hands out
 * the manager, its requests pass through createRequest(), and allowed() decides there between Qt's
 * normal handling and a reply that has already failed. The refused reply still reports through the
 * usual signals, so a caller handles it like any other network error.
 */
#include "app/local_only_network.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

// A reply that has failed before anything was sent.
class _RefusedReply : public QNetworkReply
{
public:
    _RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        open(QIODevice::ReadOnly);
        const QString reason = QStringLiteral("VeyraVPN views load no outside address: %1").arg(request.url().toDisplayString());
        setError(ContentAccessDenied, reason);
        // Error and finished state are set before any signal goes out, so a caller that asks
        // isFinished() right away sees the failure too.
        setFinished(true);
        // Reported once the caller has connected to the reply.
        QTimer::singleShot(0, this, [this] {
            // The reply is the timer's context object: if it is deleted before the event loop gets
            // here, nothing is emitted.
            Q_EMIT errorOccurred(ContentAccessDenied);
            Q_EMIT finished();
        });
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    // -1 says that no data will come, where 0 would only mean none at the moment.
    qint64 readData(char *, qint64) override { return -1; }
};

class _LocalOnlyManager : public QNetworkAccessManager
{
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        if (!LocalOnlyNetworkFactory::allowed(request.url()))
            return new _RefusedReply(operation, request, this);
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    }
};

} // namespace

QNetworkAccessManager *LocalOnlyNetworkFactory::create(QObject *parent)
{
    auto *manager = new _LocalOnlyManager(parent);
    manager->setProxy(QNetworkProxy::NoProxy);
    return manager;
}

bool LocalOnlyNetworkFactory::allowed(const QUrl &url)
{
    // Only the scheme decides. A URL without one gives an empty string and is refused.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("qrc") || scheme == QLatin1String("file");
}
