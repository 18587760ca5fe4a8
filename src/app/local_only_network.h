#pragma once

#include <QQmlNetworkAccessManagerFactory>

// The QML engine loads only what ships with the application (qrc: and file:).
// Outside text that reaches a view as markup, an <img src="https://…"> in a
// panel message say, must never make the client fetch that address: every
// other request fails at once, without a connection.
class LocalOnlyNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;

    // Whether the engine may load `url`.
    static bool allowed(const QUrl &url);
};
