#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace coresim {

struct CheckedOutbound
{
    QString tag;
    QString protocol;
    QString description; // one line for the log, e.g. "vless to host:443 over xhttp with reality"
};

// What the service run needs from an accepted configuration document.
struct CheckedConfig
{
    QHostAddress metricsAddress;
    quint16 metricsPort = 0;
    QString tunName;
    int tunMtu = 0;
    QStringList tunGateways;
    QStringList tunRoutes; // autoSystemRoutingTable
    QList<CheckedOutbound> outbounds;
    bool statsOutboundUplink = false;
    bool statsOutboundDownlink = false;
};

struct ConfigCheck
{
    CheckedConfig config;
    QString error; // not empty: the document was rejected, with the reason

    bool ok() const { return error.isEmpty(); }
};

// Checks the structure of a configuration document as the client writes it.
// Members the client does not write ("routing", "stats") are checked when present.
ConfigCheck checkConfigText(const QByteArray &json);
ConfigCheck checkConfigFile(const QString &path);

} // namespace coresim
