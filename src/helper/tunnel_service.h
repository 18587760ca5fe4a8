#pragma once

#include "helper/helper_listener.h"
#include "helper/packet_filter.h"
#include "helper/peer_access.h"
#include "helper/resolved_link.h"
#include "helper/serial_queue.h"
#include "services/windows_core_proxy_controller.h"

#include <QHash>
#include <QProcess>
#include <QObject>
#include <QPointer>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class HelperConnection;

struct TunnelServiceSettings
{
    CoreControllerSettings core; // the installed bundle and the private work folder
    QString group = QStringLiteral("veyravpn");
    PeerAccess::Authority authority = PeerAccess::Authority::Automatic;
    QString nft = QStringLiteral("/usr/sbin/nft");
    // A connection that holds no tunnel and asks nothing for this long is closed.
    std::chrono::milliseconds idleLimit{30000};
    // Open connections at most, in all and per user (root is not counted):
    // one user opening connections without end cannot lock out the others.
    int maxConnections = 64;
    int maxConnectionsPerUser = 8;
};

// The system helper's one job: run at most one tunnel on the machine, for the
// connection that asked for it, and only as long as that connection is open.
// Requests carry a node's fields; the helper checks them, builds the core's
// configuration itself and runs the core through the same controller the
// client uses when it runs the core on its own.
class TunnelService : public QObject
{
    Q_OBJECT

public:
    explicit TunnelService(TunnelServiceSettings settings, QObject *parent = nullptr);
    ~TunnelService() override;

    // Listens on a new socket at `path` (anyone may connect; who may connect
    // the machine is decided per request), or adopts the socket systemd passed.
    bool listen(const QString &path, QString *error);
    bool adopt(int listeningDescriptor, QString *error);

    // Removes a packet filter left by a helper that crashed; before listen().
    void clearLeftovers();

    // Ends the tunnel, for a helper asked to stop.
    QCoro::Task<> shutdown();

    // Requests from one connection, answered in order.
    QCoro::Task<QByteArray> handle(HelperConnection *connection, QByteArray line);
    void connectionClosed(HelperConnection *connection);
    bool ownsTunnel(const HelperConnection *connection) const;

private:
    void _accept(int descriptor);
    QCoro::Task<QByteArray> _start(HelperConnection *connection, qint64 id, nlohmann::ordered_json fields, bool killSwitch);
    QCoro::Task<ProxyStatus> _startTunnel(QPointer<HelperConnection> asker, quint64 serial, CoreOutboundFields fields, bool killSwitch);
    QCoro::Task<QByteArray> _stop(HelperConnection *connection, qint64 id);
    QCoro::Task<QByteArray> _describe(HelperConnection *connection, qint64 id);
    QCoro::Task<QByteArray> _leftovers(HelperConnection *connection, qint64 id);
    QCoro::Task<QByteArray> _repair(HelperConnection *connection, qint64 id);
    struct Leftovers
    {
        PacketFilter::Found filter = PacketFilter::Found::None;
        int dnsLink = 0; // a tunnel device left over with resolved's settings
        QList<qint64> cores; // stray cores
    };
    // What is left behind now; nothing while a tunnel runs. Within a turn.
    QCoro::Task<Leftovers> _findLeftovers();
    QCoro::Task<bool> _tunnelRuns();
    QCoro::Task<> _endTunnelOf(quint64 serial);
    bool _owns(quint64 serial) const { return m_owner && m_owner->serial == serial; }
    // Around the core: the packet filter before it starts, DNS once its
    // device exists; both undone when it ends.
    QCoro::Task<bool> _guard(const CoreOutboundFields &fields, bool killSwitch, QList<QHostAddress> nodeAddresses);
    QCoro::Task<> _routeLookups();
    // Ends the core, its lookups and its filter; the filter goes even when
    // ending the core fails. Only within a turn of m_queue.
    QCoro::Task<ProxyStatus> _stopGuarded();
    QCoro::Task<> _afterExit();
    // Puts the table back when someone else removed it (a firewall reload).
    void _watchFilter();
    QCoro::Task<> _restoreFilter();
    void _announceExit();

    TunnelServiceSettings m_settings;
    HelperListener m_listener;
    QHash<uid_t, int> m_connectionsOf; // open connections per user
    int m_connections = 0;
    int m_refusedUnlogged = 0;
    PeerAccess m_access;
    std::unique_ptr<WindowsCoreProxyController> m_controller;
    // The connection whose tunnel runs (or is being started or stopped); at
    // most one. Kept by its serial number until its stop has completed, so
    // that no other start runs while the connection object goes away.
    struct Owner
    {
        quint64 serial = 0;
        QPointer<HelperConnection> connection; // for its events; null once gone
    };
    std::optional<Owner> m_owner;
    // Every change of the tunnel and the packet filter, one at a time.
    SerialQueue m_queue;
    quint64 m_nextSerial = 0;
    // The user of the tunnel that runs or ran last: only they see its output.
    std::optional<uid_t> m_lastOwnerUid;
    PacketFilter m_filter;
    ResolvedLink m_resolved;
    bool m_killSwitch = false; // of the tunnel that runs or ran last
    // The table this helper has in place, while it has one.
    std::optional<PacketFilter::Policy> m_policy;
    // The node's name and the addresses last found for it: a lookup under a
    // kill switch's block may fail, and the block lets the core reach these.
    QString m_lastNodeName;
    QList<QHostAddress> m_lastNodeAddresses;
    QProcess *m_filterWatch = nullptr;
    int m_routedLink = 0; // the device resolved routes lookups to, 0 for none
};
