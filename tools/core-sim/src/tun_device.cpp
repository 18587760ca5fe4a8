/*
 * Creates a TUN interface and configures it through kernel ioctls. open() first attaches m_fd to a
 * new device, then uses a short-lived IPv4 socket to set address, netmask, MTU and flags, and
 * finally adds the routes. The first failing step ends the sequence with its error text. Steps
 * already done are not undone there: m_fd keeps the device until the destructor closes it.
 */
#include "tun_device.h"

#include <QHostAddress>
#include <QScopeGuard>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <linux/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace coresim {
namespace {

QString _failure(const QString &what, int error)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

// Takes the address in host byte order, as toIPv4Address() returns it, and stores it in network
// order. The port stays 0.
sockaddr_in _inet(quint32 address)
{
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address);
    return in;
}

// Prefix 24 shifts 32 one-bits left by 8, giving 255.255.255.0. Prefix 0 is answered separately
// because shifting a 32-bit value by 32 is undefined.
quint32 _netmask(int prefix)
{
    return prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
}

// Copies at most IFNAMSIZ - 1 bytes, so the terminating zero comes from the request having been
// zeroed by the caller.
void _setName(ifreq &request, const QByteArray &name)
{
    std::strncpy(request.ifr_name, name.constData(), IFNAMSIZ - 1);
}

} // namespace

TunDevice::~TunDevice()
{
    if (m_fd >= 0)
        ::close(m_fd); // the kernel removes the device and its routes
}

QString TunDevice::open(const QString &name, int mtu, const QString &gateway, const QStringList &routes)
{
    const QByteArray deviceName = name.toLocal8Bit();
    // IFNAMSIZ counts the terminating zero, and the size is in bytes of the local encoding, not
    // characters. Without this check _setName() would cut the name silently.
    if (deviceName.size() >= IFNAMSIZ)
        return QStringLiteral("failed to create interface %1: name too long").arg(name);
    m_fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        return _failure(QStringLiteral("failed to open /dev/net/tun"), errno);
    ifreq request {};
    _setName(request, deviceName);
    // IFF_NO_PI leaves out the extra header the kernel would otherwise put before each packet.
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (::ioctl(m_fd, TUNSETIFF, &request) != 0)
        return _failure(QStringLiteral("failed to create interface %1").arg(name), errno);

    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (control < 0)
        return _failure(QStringLiteral("socket"), errno);
    const auto closeControl = qScopeGuard([control] { ::close(control); });

    // parseSubnet() gives the network; the device takes the gateway's own address.
    const std::pair<QHostAddress, int> subnet = QHostAddress::parseSubnet(gateway);
    const QHostAddress own(gateway.section(QLatin1Char('/'), 0, 0));
    if (subnet.first.protocol() != QAbstractSocket::IPv4Protocol || own.protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("interface %1: gateway %2 is not an IPv4 address with a prefix").arg(name, gateway);
    ifreq address {};
    _setName(address, deviceName);
    sockaddr_in in = _inet(own.toIPv4Address());
    std::memcpy(&address.ifr_addr, &in, sizeof in);
    if (::ioctl(control, SIOCSIFADDR, &address) != 0)
        return _failure(QStringLiteral("failed to set the address of %1").arg(name), errno);
    // The address request carries no prefix, so the mask has to follow as a request of its own.
    ifreq mask {};
    _setName(mask, deviceName);
    in = _inet(_netmask(subnet.second));
    std::memcpy(&mask.ifr_netmask, &in, sizeof in);
    if (::ioctl(control, SIOCSIFNETMASK, &mask) != 0)
        return _failure(QStringLiteral("failed to set the netmask of %1").arg(name), errno);
    ifreq mtuRequest {};
    _setName(mtuRequest, deviceName);
    mtuRequest.ifr_mtu = mtu;
    if (::ioctl(control, SIOCSIFMTU, &mtuRequest) != 0)
        return _failure(QStringLiteral("failed to set the MTU of %1").arg(name), errno);
    ifreq flags {};
    _setName(flags, deviceName);
    // The device must be up before the loop below, since the kernel refuses routes through an
    // interface that is down.
    flags.ifr_flags = IFF_UP | IFF_RUNNING;
    if (::ioctl(control, SIOCSIFFLAGS, &flags) != 0)
        return _failure(QStringLiteral("failed to bring %1 up").arg(name), errno);

    for (const QString &route : routes) {
        const std::pair<QHostAddress, int> destination = QHostAddress::parseSubnet(route);
        if (destination.first.protocol() != QAbstractSocket::IPv4Protocol)
            continue; // the stand-in routes IPv4 only
        rtentry entry {};
        in = _inet(destination.first.toIPv4Address());
        std::memcpy(&entry.rt_dst, &in, sizeof in);
        in = _inet(_netmask(destination.second));
        std::memcpy(&entry.rt_genmask, &in, sizeof in);
        in = _inet(0);
        std::memcpy(&entry.rt_gateway, &in, sizeof in);
        entry.rt_flags = RTF_UP;
        entry.rt_dev = const_cast<char *>(deviceName.constData());
        if (::ioctl(control, SIOCADDRT, &entry) != 0)
            return _failure(QStringLiteral("failed to route %1 through %2").arg(route, name), errno);
    }
    return {};
}

} // namespace coresim
