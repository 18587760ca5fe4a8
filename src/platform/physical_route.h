#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

#include <optional>

// While the tunnel is up, routes send almost everything into its device. The
// latency probe must measure the physical path instead: these find the
// interface that would carry a destination if the tunnel were not there, and
// pin a socket to it.
namespace PhysicalRoute {

struct Interface
{
    QString name; // "eth0" (Linux), the adapter's alias (Windows)
    quint32 index = 0;
};

// Whether the tunnel device `tunnelDevice` exists on this machine right now.
bool tunnelIsUp(const QString &tunnelDevice);

// The interface of the most specific IPv4 route to `destination`, the
// tunnel's own routes left out; none for another kind of address or when no
// other route leads there.
std::optional<Interface> outsideTunnel(const QHostAddress &destination, const QString &tunnelDevice);

// Makes every packet of the unconnected IPv4 socket `descriptor` leave by
// `via` (SO_BINDTODEVICE on Linux, IP_UNICAST_IF on Windows). False when the
// system refuses.
bool pinSocket(qintptr descriptor, const Interface &via);

} // namespace PhysicalRoute
