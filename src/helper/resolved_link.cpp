/*
 * Gives a network link's name lookups to systemd-resolved over D-Bus and hands them back. The
 * public operations first ask the bus whether resolved's name is owned, then send their method
 * calls one after another, each awaited. The two structs are marshalled in resolved's own layouts,
 * which relies on the type registration done in the constructor. Only the bus connection is kept
 * as state, so the caller has to remember which link index it routed and pass that same index to
 * revert.
 */
#include "helper/resolved_link.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QCoroDBus>
#include <QDebug>

#include <sys/socket.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.resolve1");
const QString kPath = QStringLiteral("/org/freedesktop/resolve1");
const QString kManager = QStringLiteral("org.freedesktop.resolve1.Manager");

// resolved's a(iay): address family and the address's bytes.
struct _DnsServer
{
    // The member types make the D-Bus signature: int travels as i and QByteArray as ay, so another
    // integer width would no longer match a(iay).
    int family = AF_INET;
    QByteArray address;
};

// a(sb): a domain and whether it only routes lookups ("~" in resolvectl).
struct _Domain
{
    QString name;
    bool routingOnly = false;
};

// beginStructure and endStructure produce the parentheses of the signature; without them the two
// values would go out as loose elements.
QDBusArgument &operator<<(QDBusArgument &out, const _DnsServer &server)
{
    out.beginStructure();
    out << server.family << server.address;
    out.endStructure();
    return out;
}
const QDBusArgument &operator>>(const QDBusArgument &in, _DnsServer &server)
{
    in.beginStructure();
    in >> server.family >> server.address;
    in.endStructure();
    return in;
}
QDBusArgument &operator<<(QDBusArgument &out, const _Domain &domain)
{
    out.beginStructure();
    out << domain.name << domain.routingOnly;
    out.endStructure();
    return out;
}
// No domain is read back here, but qDBusRegisterMetaType needs both streaming directions to
// compile.
const QDBusArgument &operator>>(const QDBusArgument &in, _Domain &domain)
{
    in.beginStructure();
    in >> domain.name >> domain.routingOnly;
    in.endStructure();
    return in;
}

// The length is passed explicitly because an address may contain zero bytes, at which a plain C
// string would end.
QByteArray _ipv6Bytes(const QHostAddress &address)
{
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char *>(v6.c), 16);
}

} // namespace

Q_DECLARE_METATYPE(_DnsServer)
Q_DECLARE_METATYPE(_Domain)

ResolvedLink::ResolvedLink(QDBusConnection bus) : m_bus(std::move(bus))
{
    // QtDBus finds the streaming operators through this registry; a QVariant holding one of these
    // lists could not be sent without it.
    qDBusRegisterMetaType<_DnsServer>();
    qDBusRegisterMetaType<QList<_DnsServer>>();
    qDBusRegisterMetaType<_Domain>();
    qDBusRegisterMetaType<QList<_Domain>>();
}

// The question goes to the bus daemon, not to resolved, so asking does not start the service. An
// error reply counts as not running.
QCoro::Task<bool> ResolvedLink::_runs()
{
    if (!m_bus.isConnected() || !m_bus.interface())
        co_return false;
    const QDBusReply<bool> owned = co_await m_bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), kService);
    co_return owned.isValid() && owned.value();
}

// The parameters are taken by value so that they live in the coroutine's frame across the await.
QCoro::Task<bool> ResolvedLink::_call(QString method, QList<QVariant> arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, method);
    call.setArguments(arguments);
    const QDBusMessage reply = co_await m_bus.asyncCall(call);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qWarning().noquote() << "VeyraVPN helper: systemd-resolved refused" << method << "-" << reply.errorMessage();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ResolvedLink::route(int ifindex, QList<QHostAddress> servers)
{
    if (!co_await _runs()) {
        qInfo().noquote() << "VeyraVPN helper: systemd-resolved does not run; DNS settings left as they are";
        co_return false;
    }
    QList<_DnsServer> dns;
    for (const QHostAddress &server : servers) {
        if (server.protocol() == QAbstractSocket::IPv4Protocol) {
            const quint32 v4 = server.toIPv4Address();
            QByteArray bytes;
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.append(char(v4 >> shift));
            dns.append({AF_INET, bytes});
        } else {
            dns.append({AF_INET6, _ipv6Bytes(server)});
        }
    }
    // (Argument lists are built apart from the awaits: GCC 12 cannot keep a
    // braced list alive across one.)
    QList<_Domain> everything;
    everything.append(_Domain{QStringLiteral("."), true});
    QList<QVariant> linkServers;
    // QVariant::fromValue keeps the whole list as a single argument after the index.
    linkServers << ifindex << QVariant::fromValue(dns);
    QList<QVariant> domains;
    domains << ifindex << QVariant::fromValue(everything);
    QList<QVariant> defaultRoute;
    defaultRoute << ifindex << true;
    if (!co_await _call(QStringLiteral("SetLinkDNS"), linkServers))
        co_return false;
    if (!co_await _call(QStringLiteral("SetLinkDomains"), domains))
        co_return false;
    co_return co_await _call(QStringLiteral("SetLinkDefaultRoute"), defaultRoute);
}

// Returns nothing to check: a refusal is only logged by _call, and without resolved there is
// nothing to do.
QCoro::Task<> ResolvedLink::revert(int ifindex)
{
    QList<QVariant> link;
    link << ifindex;
    if (co_await _runs())
        co_await _call(QStringLiteral("RevertLink"), link);
}

QCoro::Task<bool> ResolvedLink::hasSettings(int ifindex)
{
    if (!co_await _runs())
        co_return false;
    QDBusMessage getLink = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("GetLink"));
    getLink << ifindex;
    const QDBusMessage link = co_await m_bus.asyncCall(getLink);
    if (link.type() != QDBusMessage::ReplyMessage || link.arguments().isEmpty())
        co_return false;
    // resolved has one object per link, so the property is read from this path and not from the
    // manager's.
    const QString path = link.arguments().first().value<QDBusObjectPath>().path();
    QDBusMessage get = QDBusMessage::createMethodCall(kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.resolve1.Link") << QStringLiteral("DNS");
    const QDBusMessage reply = co_await m_bus.asyncCall(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    // The property comes wrapped in a variant, and QtDBus leaves structured values as a
    // QDBusArgument to be streamed out by the operators above.
    const QDBusArgument servers = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    QList<_DnsServer> list;
    servers >> list;
    co_return !list.isEmpty();
}
