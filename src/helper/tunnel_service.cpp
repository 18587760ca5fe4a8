#include "helper/tunnel_service.h"

#include "helper/helper_connection.h"
#include "services/core_outbound_fields.h"
#include "services/helper_protocol.h"
#include "util/detached.h"
#include "util/json_nesting.h"

#include <QDebug>
#include <QFile>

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
        if (!_onlyMembers(request, {"id", "op", "fields"}) || !request.contains("fields"))
            co_return _error(id, _badRequest(QStringLiteral("start takes exactly id, op and fields")));
        co_return co_await _start(connection, id, request["fields"]);
    }
    if (!_onlyMembers(request, {"id", "op"}))
        co_return _error(id, _badRequest(QStringLiteral("%1 takes exactly id and op").arg(QString::fromStdString(op))));
    if (op == "stop")
        co_return co_await _stop(connection, id);
    if (op == "status") {
        if (connection != m_owner)
            co_return _answer(id, "status", HelperProtocol::statusToJson(ProxyStatus{}));
        const ProxyStatus status = co_await m_controller->status();
        co_return _answer(id, "status", HelperProtocol::statusToJson(status));
    }
    co_return _error(id, _badRequest(QStringLiteral("unknown op %1").arg(QString::fromStdString(op))));
}

QCoro::Task<QByteArray> TunnelService::_start(HelperConnection *connection, qint64 id, Json fieldsJson)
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
    qInfo().noquote() << "VeyraVPN helper: starting the core for uid" << peer.uid;
    try {
        // A client that goes away meanwhile has its stop queued behind this start.
        const ProxyStatus status = co_await m_controller->start(fields);
        co_return _answer(id, "status", HelperProtocol::statusToJson(status));
    } catch (const ProxyException &error) {
        if (m_owner == connection || !m_owner)
            m_owner = nullptr;
        co_return _error(id, error);
    } catch (const std::exception &error) {
        if (m_owner == connection || !m_owner)
            m_owner = nullptr;
        co_return _error(id, ProxyException(QStringLiteral("CORE_START_FAILED"), ProxyException::_readableForCode(QStringLiteral("CORE_START_FAILED")),
                                            QString::fromUtf8(error.what())));
    }
}

QCoro::Task<QByteArray> TunnelService::_stop(HelperConnection *connection, qint64 id)
{
    if (connection != m_owner)
        co_return _answer(id, "status", HelperProtocol::statusToJson(ProxyStatus{}));
    try {
        const ProxyStatus status = co_await m_controller->stop();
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
    co_await m_controller->stop();
    // A new owner may have taken over meanwhile only after this stop.
    if (m_owner == owner || !m_owner)
        m_owner = nullptr;
}

QCoro::Task<> TunnelService::shutdown()
{
    m_server.close();
    co_await m_controller->stop();
    m_owner = nullptr;
}

void TunnelService::_announceExit()
{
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
