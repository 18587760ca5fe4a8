#pragma once

#include "services/helper_protocol.h"
#include "services/proxy_controller.h"

#include <QHash>
#include <QLocalSocket>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

// The proxy controller of an installed client on Linux: the system helper
// (veyravpn-helper) runs the core, because only it may create the TUN device.
// This side resolves the node's fields, sends them, and relays the helper's
// answers: the same statuses, codes and texts as the core controller's own.
// The helper ends the tunnel when this connection closes.
class HelperProxyController : public QObject, public ProxyController
{
    Q_OBJECT

public:
    explicit HelperProxyController(QString socketPath, QObject *parent = nullptr);
    ~HelperProxyController() override;

    QCoro::Task<ProxyStatus> start(const ServerNode &node, QString mode, std::optional<QString> userUuid) override;
    QCoro::Task<ProxyStatus> stop() override;
    QCoro::Task<ProxyStatus> status() override;
    // Asked of the helper, which runs the core; facts it cannot give stay empty.
    QCoro::Task<CoreReportFacts> describeCore() override;
    // Asked of the helper, which holds the right to remove its table, its DNS
    // settings and a stray core; refused by it while a tunnel runs.
    QCoro::Task<QStringList> repairNetwork() override;
    QCoro::Task<NetworkLeftovers> leftovers() override;

    bool killSwitchSupported() const override { return true; }
    void setKillSwitch(bool on) override { m_killSwitch = on; }
    bool networkHeld() const override { return m_blockHeld && !m_lastStatus.running; }

Q_SIGNALS:
    void answered();
    void connectAttemptDone();

private:
    QCoro::Task<> _connect();
    QCoro::Task<HelperProtocol::Json> _request(HelperProtocol::Json request);
    QCoro::Task<ProxyStatus> _statusRequest(std::string op);
    void _read();
    void _lost();

    const QString m_socketPath;
    std::unique_ptr<QLocalSocket> m_socket;
    HelperProtocol::LineReader m_reader;
    bool m_connecting = false;
    qint64 m_nextId = 1;
    QHash<qint64, HelperProtocol::Json> m_answers;
    quint64 m_connection = 0; // counts connections, so answers of a lost one are not awaited
    // What a lost connection leaves for status(): the helper ended the tunnel.
    ProxyStatus m_lastStatus;
    bool m_killSwitch = false;
    // The helper blocks everything beside the tunnel for us until we stop,
    // start again or go away.
    bool m_blockHeld = false;
};
