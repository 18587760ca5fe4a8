#include "helper/tunnel_service.h"

#include "helper/helper_connection.h"
#include "services/core_outbound_fields.h"
#include "services/helper_protocol.h"
#include "util/detached.h"
#include "util/json_nesting.h"

#include <QDebug>
#include <QFile>
#include <QHostInfo>
#include <QtConcurrent>
#include <QCoroFuture>

#include <net/if.h>

using Json = nlohmann::ordered_json;

namespace {

constexpr int kMaxRequestNesting = 8;

QByteArray _answer(qint64 id, const char *kind, Json body)
{
    return HelperProtocol::encode(Json{{"id", id}, {kind, std::move(body)}});
}

QByteArray _error(qint64 id, const ProxyException &error)
{
    return _answer(id, "error", HelperProtocol::errorToJson(error));
}

ProxyException _badRequest(const QString &detail)
{
    return ProxyException(QStringLiteral("HELPER_REQUEST_INVALID"), QStringLiteral("VeyraVPN 系统服务拒绝了格式错误的请求"), detail);
}

void _logFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning().noquote() << "VeyraVPN helper:" << e.what();
    } catch (...) {
    }
}

// A request is {"id": N, "op": ..., "fields"?: {...}} and nothing else.
bool _onlyMembers(const Json &request, std::initializer_list<const char *> names)
{
    for (auto it = request.begin(); it != request.end(); ++it) {
        if (std::find_if(names.begin(), names.end(), [&](const char *name) { return it.key() == name; }) == names.end())
            return false;
    }
    return true;
}

} // namespace

TunnelService::TunnelService(TunnelServiceSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_access(m_settings.group, m_settings.authority)
    , m_controller(std::make_unique<WindowsCoreProxyController>(m_settings.core))
    , m_filter(m_settings.nft)
{
    connect(&m_server, &QLocalServer::newConnection, this, &TunnelService::_accept);
    connect(m_controller.get(), &WindowsCoreProxyController::coreExited, this, &TunnelService::_announceExit);
}

TunnelService::~TunnelService() = default;

bool TunnelService::listen(const QString &path, QString *error)
{
    QLocalServer::removeServer(path);
    // Anyone may connect: who may start a tunnel is decided per request.
    m_server.setSocketOptions(QLocalServer::WorldAccessOption);
    if (m_server.listen(path))
        return true;
    *error = m_server.errorString();
    return false;
}

bool TunnelService::adopt(int listeningDescriptor, QString *error)
{
    if (m_server.listen(listeningDescriptor))
        return true;
    *error = m_server.errorString();
    return false;
}

void TunnelService::_accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        const std::optional<PeerCredentials> peer = peerCredentials(int(socket->socketDescriptor()));
        if (!peer) {
            qWarning().noquote() << "VeyraVPN helper: a connection without peer credentials was closed";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new HelperConnection(socket, *peer, this);
    }
}

QCoro::Task<QByteArray> TunnelService::handle(HelperConnection *connection, QByteArray line)
{
    const Json request = parseJsonLimitingNesting(line.toStdString(), kMaxRequestNesting);
    qint64 id = 0;
    if (request.is_object() && request.contains("id") && request["id"].is_number_integer())
        id = request["id"].get<qint64>();
    if (!request.is_object() || !request.contains("op") || !request["op"].is_string() || !request.contains("id")
        || !request["id"].is_number_integer())
        co_return _error(id, _badRequest(QStringLiteral("a request is an object with an integer id and an op")));
    const std::string op = request["op"].get<std::string>();
    if (op == "start") {
        if (!_onlyMembers(request, {"id", "op", "fields", "killSwitch"}) || !request.contains("fields")
            || (request.contains("killSwitch") && !request["killSwitch"].is_boolean()))
            co_return _error(id, _badRequest(QStringLiteral("start takes id, op, fields and optionally killSwitch (true or false)")));
        co_return co_await _start(connection, id, request["fields"], request.value("killSwitch", false));
    }
    if (!_onlyMembers(request, {"id", "op"}))
        co_return _error(id, _badRequest(QStringLiteral("%1 takes exactly id and op").arg(QString::fromStdString(op))));
    if (op == "stop")
        co_return co_await _stop(connection, id);
    if (op == "describe")
        co_return co_await _describe(connection, id);
    if (op == "status") {
        if (connection != m_owner)
            co_return _answer(id, "status", HelperProtocol::statusToJson(ProxyStatus{}));
        const ProxyStatus status = co_await m_controller->status();
        co_return _answer(id, "status", HelperProtocol::statusToJson(status));
    }
    co_return _error(id, _badRequest(QStringLiteral("unknown op %1").arg(QString::fromStdString(op))));
}

QCoro::Task<QByteArray> TunnelService::_describe(HelperConnection *connection, qint64 id)
{
    QPointer<HelperConnection> alive(connection);
    const PeerCredentials peer = connection->peer();
    // Who may not connect the machine does not make the helper run the core either.
    const PeerAccess::Verdict verdict = co_await m_access.mayConnect(peer);
    if (!verdict.allowed)
        co_return _error(id, ProxyException(QStringLiteral("HELPER_ACCESS_DENIED"), verdict.reason));
    if (!alive || alive->isClosed())
        co_return QByteArray();
    CoreReportFacts facts = co_await m_controller->describeCore();
    // What the core wrote belongs to the user whose tunnel it ran (node
    // hosts, addresses): anyone else learns only the version and the check.
    if (!m_lastOwnerUid || *m_lastOwnerUid != peer.uid)
        facts.recentOutput.clear();
    co_return _answer(id, "core", HelperProtocol::factsToJson(facts));
}

QCoro::Task<QByteArray> TunnelService::_start(HelperConnection *connection, qint64 id, Json fieldsJson, bool killSwitch)
{
    QPointer<HelperConnection> asker(connection);
    const PeerCredentials peer = connection->peer();
    const PeerAccess::Verdict verdict = co_await m_access.mayConnect(peer);
    if (!verdict.allowed) {
        qInfo().noquote() << "VeyraVPN helper: refused a connect request of uid" << peer.uid;
        co_return _error(id, ProxyException(QStringLiteral("HELPER_ACCESS_DENIED"), verdict.reason));
    }
    if (!asker || asker->isClosed())
        co_return QByteArray();

    CoreOutboundFields fields;
    try {
        fields = CoreOutboundFields::fromJson(fieldsJson);
    } catch (const CoreFieldError &error) {
        co_return _error(id, ProxyException(QStringLiteral("CORE_CONFIG_INVALID"),
                                            QStringLiteral("节点配置不完整或与当前 Orlivo-Core 不兼容"),
                                            QStringLiteral("VeyraVPN system helper refused the node: %1").arg(QString::fromUtf8(error.what()))));
    }

    // One tunnel per machine: it belongs to the connection that started it.
    if (m_owner && m_owner != connection) {
        co_return _error(id, ProxyException(QStringLiteral("HELPER_BUSY"),
                                            QStringLiteral("本机已有另一个 VeyraVPN 连接正在运行（可能属于其他用户）。请等它断开后再连接。")));
    }
    m_owner = connection;
    m_lastOwnerUid = peer.uid;
    qInfo().noquote() << "VeyraVPN helper: starting the core for uid" << peer.uid;
    std::optional<ProxyException> failure;
    try {
        if (!co_await _guard(fields, killSwitch)) {
            failure = ProxyException(QStringLiteral("HELPER_FILTER_FAILED"), QStringLiteral("VeyraVPN 系统服务无法设置防泄漏规则，未连接"),
                                     QStringLiteral("nft could not set up the table inet %1 (see the helper's log)").arg(PacketFilter::kTable));
        } else {
            // A client that goes away meanwhile has its stop queued behind this start.
            const ProxyStatus status = co_await m_controller->start(fields);
            co_await _routeLookups();
            co_return _answer(id, "status", HelperProtocol::statusToJson(status));
        }
    } catch (const ProxyException &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = ProxyException(QStringLiteral("CORE_START_FAILED"), ProxyException::_readableForCode(QStringLiteral("CORE_START_FAILED")),
                                 QString::fromUtf8(error.what()));
    }
    // No tunnel: nothing is held back either.
    if (m_owner == connection || !m_owner) {
        m_owner = nullptr;
        co_await m_filter.clear();
        m_killSwitch = false;
    }
    co_return _error(id, *failure);
}

QCoro::Task<QByteArray> TunnelService::_stop(HelperConnection *connection, qint64 id)
{
    if (connection != m_owner)
        co_return _answer(id, "status", HelperProtocol::statusToJson(ProxyStatus{}));
    try {
        const ProxyStatus status = co_await _stopGuarded();
        m_owner = nullptr;
        co_return _answer(id, "status", HelperProtocol::statusToJson(status));
    } catch (const ProxyException &error) {
        co_return _error(id, error);
    }
}

void TunnelService::connectionClosed(HelperConnection *connection)
{
    if (connection != m_owner)
        return;
    // A client that closed, crashed or was killed takes its tunnel with it.
    qInfo().noquote() << "VeyraVPN helper: the client of uid" << connection->peer().uid << "went away; ending its tunnel";
    Detached::start(_endTunnelOf(m_owner), &_logFailure);
}

QCoro::Task<> TunnelService::_endTunnelOf(QPointer<HelperConnection> owner)
{
    // A client that is gone cannot lift a block later: it goes with it.
    co_await _stopGuarded();
    // A new owner may have taken over meanwhile only after this stop.
    if (m_owner == owner || !m_owner)
        m_owner = nullptr;
}

QCoro::Task<> TunnelService::shutdown()
{
    m_server.close();
    co_await _stopGuarded();
    m_owner = nullptr;
}

void TunnelService::clearLeftovers()
{
    m_filter.clearNow();
}

QCoro::Task<bool> TunnelService::_guard(const CoreOutboundFields &fields, bool killSwitch)
{
    m_killSwitch = killSwitch && !fields.direct;
    // Direct mode sends everything beside a proxy by design: nothing to hold back.
    if (fields.direct)
        co_return co_await m_filter.clear();
    PacketFilter::Policy policy;
    policy.tunnelDevice = CoreConfigBuilder::kTunnelDevice;
    policy.nodePort = int(fields.port);
    policy.killSwitch = m_killSwitch;
    const QHostAddress literal(fields.address);
    if (!literal.isNull()) {
        policy.nodeAddresses = {literal};
    } else {
        // The core's own connection to the node leaves beside the tunnel, to
        // the addresses its name has now.
        // (A named future: GCC 12 mishandles temporaries inside an await.)
        QFuture<QHostInfo> lookup = QtConcurrent::run(&QHostInfo::fromName, fields.address);
        const QHostInfo found = co_await lookup;
        policy.nodeAddresses = found.addresses();
    }
    co_return co_await m_filter.apply(policy);
}

QCoro::Task<> TunnelService::_routeLookups()
{
    const int link = int(::if_nametoindex(CoreConfigBuilder::kTunnelDevice.toLocal8Bit().constData()));
    if (link == 0)
        co_return;
    QList<QHostAddress> servers;
    for (const QString &server : CoreConfigBuilder::kTunnelDnsServers)
        servers << QHostAddress(server);
    if (co_await m_resolved.route(link, servers))
        m_routedLink = link;
}

QCoro::Task<ProxyStatus> TunnelService::_stopGuarded()
{
    // Lookups first, while the device still exists; the filter last, once
    // the core is gone.
    if (m_routedLink) {
        const int link = std::exchange(m_routedLink, 0);
        co_await m_resolved.revert(link);
    }
    const ProxyStatus status = co_await m_controller->stop();
    co_await m_filter.clear();
    m_killSwitch = false;
    co_return status;
}

void TunnelService::_announceExit()
{
    // The device is gone, and resolved forgets its link with it.
    m_routedLink = 0;
    if (m_killSwitch)
        qInfo().noquote() << "VeyraVPN helper: the core ended; the kill switch keeps the network blocked until the client reconnects or stops";
    else
        Detached::start(m_filter.clear(), &_logFailure);
    if (!m_owner)
        return;
    HelperConnection *owner = m_owner;
    Detached::start(
        [](QPointer<TunnelService> self, QPointer<HelperConnection> owner) -> QCoro::Task<> {
            const ProxyStatus status = co_await self->m_controller->status();
            if (self && owner)
                owner->send(HelperProtocol::encode(Json{{"event", "status"}, {"status", HelperProtocol::statusToJson(status)}}));
        }(this, owner),
        &_logFailure);
}
