/*
 * Picks the interface for an IPv4 destination as if the tunnel device had no routes, by a
 * longest-prefix search of the kernel's main table, and binds sockets to an interface. The
 * Interface that outsideTunnel returns is what pinSocket takes, and the binding goes by its name,
 * not its index.
 */
#include "platform/physical_route.h"

#include <QFile>

#include <arpa/inet.h>
#include <bit>
#include <net/if.h>
#include <net/route.h>
#include <sys/socket.h>

namespace PhysicalRoute {

bool tunnelIsUp(const QString &tunnelDevice)
{
    return ::if_nametoindex(tunnelDevice.toLocal8Bit().constData()) != 0;
}

std::optional<Interface> outsideTunnel(const QHostAddress &destination, const QString &tunnelDevice)
{
    bool isIPv4 = false;
    const quint32 target = destination.toIPv4Address(&isIPv4);
    if (!isIPv4)
        return std::nullopt;

    // The main table as the kernel lists it for this network namespace:
    // "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", addresses
    // as the hex of their network-order bytes.
    QFile table(QStringLiteral("/proc/net/route"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    table.readLine(); // header
    std::optional<Interface> best;
    int bestPrefix = -1;
    quint32 bestMetric = 0;
    while (!table.atEnd()) {
        const QList<QByteArray> columns = table.readLine().simplified().split(' ');
        if (columns.size() < 8)
            continue;
        const QString device = QString::fromLocal8Bit(columns[0]);
        bool ok = true;
        bool each = false;
        // The hex shows the network-order bytes read as a host integer, so ntohl makes it
        // comparable with target: on a little-endian machine 0000A8C0 becomes 0xC0A80000, which is
        // 192.168.0.0.
        const quint32 network = ntohl(columns[1].toUInt(&each, 16));
        ok &= each;
        const uint flags = columns[3].toUInt(&each, 16);
        ok &= each;
        const quint32 metric = columns[6].toUInt(&each);
        ok &= each;
        const quint32 mask = ntohl(columns[7].toUInt(&each, 16));
        ok &= each;
        if (!ok || device == tunnelDevice || !(flags & RTF_UP) || (flags & RTF_REJECT) || (target & mask) != network)
            continue;
        const int prefix = std::popcount(mask);
        // A /24 with metric 600 beats a default route (mask 0, prefix 0) with metric 100, as the
        // metric only decides between equal prefixes; on a full tie the earlier row stays.
        if (prefix > bestPrefix || (prefix == bestPrefix && metric < bestMetric)) {
            const unsigned index = ::if_nametoindex(columns[0].constData());
            // Zero means the device vanished after the table was read; the best route so far is
            // kept.
            if (index == 0)
                continue;
            best = Interface{device, index};
            bestPrefix = prefix;
            bestMetric = metric;
        }
    }
    return best;
}

bool pinSocket(qintptr descriptor, const Interface &via)
{
    const QByteArray name = via.name.toLocal8Bit();
    // Allowed without privileges since Linux 5.7.
    return ::setsockopt(int(descriptor), SOL_SOCKET, SO_BINDTODEVICE, name.constData(), socklen_t(name.size())) == 0;
}

} // namespace PhysicalRoute
