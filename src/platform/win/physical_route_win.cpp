/*
 * Finds the interface that IPv4 traffic to a destination would take if the tunnel were not there,
 * and binds sockets to it. outsideTunnel() turns the tunnel's alias into a LUID, searches the
 * system's route table without that LUID's rows and returns the winner's alias and index.
 * pinSocket() then takes that index to steer a socket past the tunnel.
 */
#include "platform/physical_route.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <bit>

namespace PhysicalRoute {

namespace {

std::optional<NET_LUID> _luidOf(const QString &alias)
{
    NET_LUID luid {};
    if (ConvertInterfaceAliasToLuid(reinterpret_cast<const wchar_t *>(alias.utf16()), &luid) != NO_ERROR)
        return std::nullopt;
    return luid;
}

QString _aliasOf(const NET_LUID &luid)
{
    wchar_t alias[IF_MAX_STRING_SIZE + 1] = {};
    if (ConvertInterfaceLuidToAlias(&luid, alias, IF_MAX_STRING_SIZE + 1) != NO_ERROR)
        return QString();
    return QString::fromWCharArray(alias);
}

} // namespace

bool tunnelIsUp(const QString &tunnelDevice)
{
    // An alias resolves only while an interface of that name exists, so the lookup itself is the
    // test.
    return _luidOf(tunnelDevice).has_value();
}

std::optional<Interface> outsideTunnel(const QHostAddress &destination, const QString &tunnelDevice)
{
    bool isIPv4 = false;
    const quint32 target = destination.toIPv4Address(&isIPv4);
    if (!isIPv4)
        return std::nullopt;
    // Empty when there is no such device; the loop below then skips no row.
    const std::optional<NET_LUID> tunnel = _luidOf(tunnelDevice);

    // GetBestInterfaceEx would answer with the tunnel itself: walk the table
    // the same way with the tunnel's routes left out.
    PMIB_IPFORWARD_TABLE2 table = nullptr;
    if (GetIpForwardTable2(AF_INET, &table) != NO_ERROR)
        return std::nullopt;
    const MIB_IPFORWARD_ROW2 *best = nullptr;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IPFORWARD_ROW2 &row = table->Table[i];
        if (tunnel && row.InterfaceLuid.Value == tunnel->Value)
            continue;
        const int prefix = row.DestinationPrefix.PrefixLength;
        // Shifting a 32-bit value by 32 is undefined, so the default route gets its mask of 0
        // separately. A prefix of 24 shifts by 8 and gives 0xFFFFFF00.
        const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
        const quint32 network = ntohl(row.DestinationPrefix.Prefix.Ipv4.sin_addr.s_addr);
        if ((target & mask) != (network & mask))
            continue;
        // The longest prefix wins and the metric only breaks ties: a /24 with metric 50 beats a /0
        // with metric 5. On a full tie the earlier row stays.
        if (!best || prefix > best->DestinationPrefix.PrefixLength
            || (prefix == best->DestinationPrefix.PrefixLength && row.Metric < best->Metric))
            best = &row;
    }
    std::optional<Interface> found;
    // `best` points into the table, so its values are copied out before the table is freed.
    if (best)
        found = Interface{_aliasOf(best->InterfaceLuid), quint32(best->InterfaceIndex)};
    FreeMibTable(table);
    return found;
}

bool pinSocket(qintptr descriptor, const Interface &via)
{
    // IPv4 takes the index in network byte order.
    const DWORD index = htonl(via.index);
    return setsockopt(SOCKET(descriptor), IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char *>(&index), sizeof index) == 0;
}

} // namespace PhysicalRoute
