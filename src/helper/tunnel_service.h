#pragma once

#include "helper/packet_filter.h"
#include "helper/peer_access.h"
#include "helper/resolved_link.h"
#include "services/windows_core_proxy_controller.h"

#include <QLocalServer>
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

private:
    void _accept();
    QCoro::Task<QByteArray> _start(HelperConnection *connection, qint64 id, nlohmann::ordered_json fields, bool killSwitch);
    QCoro::Task<QByteArray> _stop(HelperConnection *connection, qint64 id);
    QCoro::Task<QByteArray> _describe(HelperConnection *connection, qint64 id);
    QCoro::Task<> _endTunnelOf(QPointer<HelperConnection> owner);
    // Around the core: the packet filter before it starts, DNS once its
    // device exists; both undone when it ends.
    QCoro::Task<bool> _guard(const CoreOutboundFields &fields, bool killSwitch);
    QCoro::Task<> _routeLookups();
    QCoro::Task<ProxyStatus> _stopGuarded();
    void _announceExit();

    TunnelServiceSettings m_settings;
    QLocalServer m_server;
    PeerAccess m_access;
    std::unique_ptr<WindowsCoreProxyController> m_controller;
    // The connection whose tunnel runs (or is being started); at most one.
    QPointer<HelperConnection> m_owner;
    // The user of the tunnel that runs or ran last: only they see its output.
    std::optional<uid_t> m_lastOwnerUid;
    PacketFilter m_filter;
    ResolvedLink m_resolved;
    bool m_killSwitch = false; // of the tunnel that runs or ran last
    int m_routedLink = 0; // the device resolved routes lookups to, 0 for none
};
