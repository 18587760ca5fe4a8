/*
 * Serves local clients that want the machine's one tunnel started, stopped, inspected or repaired.
 * Connections deliver JSON lines to handle(), which checks their shape and passes them to one
 * coroutine per operation. Starts, stops, repairs and filter restores each hold a turn of m_queue,
 * and ownership, kept in m_owner by connection serial, is checked again after waits because a
 * client can vanish during them. A start sets up the packet filter, then the core, then DNS;
 * _stopGuarded undoes DNS, core and filter in that order. m_policy, m_killSwitch and m_routedLink
 * remember what is in place.
 */
#include "helper/tunnel_service.h"

#include "helper/helper_connection.h"
#include "services/core_outbound_fields.h"
#include "services/helper_protocol.h"
#include "util/detached.h"
#include "util/json_nesting.h"
#include "platform/core_process.h"

#include <QDebug>
#include <QFile>
#include <QHostInfo>
#include <QtConcurrent>
#include <QCoroFuture>

#include <net/if.h>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using Json = nlohmann::ordered_json;

namespace {

constexpr int kMaxRequestNesting = 8;

// The kind becomes the member's name: id 7 with kind "status" gives {"id":7,"status":{...}}.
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

// An exception_ptr can only be examined by throwing it again. Whatever does not derive from
// std::exception is dropped without a log line.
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
    // Finds surplus members only; whether the required ones are present is for the caller to
    // check.
    for (auto it = request.begin(); it != request.end(); ++it) {
        if (std::find_if(names.begin(), names.end(), [&](const char *name) { return it.key() == name; }) == names.end())
            return false;
    }
    return true;
}

} // namespace

// m_access, m_controller and m_filter are built from m_settings, so m_settings has to stay
// declared before them: members are initialised in declaration order.
TunnelService::TunnelService(TunnelServiceSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_access(m_settings.group, m_settings.authority)
    , m_controller(std::make_unique<WindowsCoreProxyController>(m_settings.core))
    , m_filter(m_settings.nft)
{
    connect(&m_listener, &HelperListener::accepted, this, &TunnelService::_accept);
    connect(m_controller.get(), &WindowsCoreProxyController::coreExited, this, &TunnelService::_announceExit);
}

TunnelService::~TunnelService() = default;

bool TunnelService::listen(const QString &path, QString *error)
{
    return m_listener.listen(path, error);
}

bool TunnelService::adopt(int listeningDescriptor, QString *error)
{
    return m_listener.adopt(listeningDescriptor, error);
}

// The raw descriptor belongs to this method until the socket has taken it over, so each earlier
// exit has to close it.
void TunnelService::_accept(int descriptor)
{
    const std::optional<PeerCredentials> peer = peerCredentials(descriptor);
    if (!peer) {
        qWarning().noquote() << "VeyraVPN helper: a connection without peer credentials was closed";
        ::close(descriptor);
        return;
    }
    // Root is exempt from the per-user limit but still counts toward maxConnections.
    const bool counted = peer->uid != 0;
    if (m_connections >= m_settings.maxConnections || (counted && m_connectionsOf.value(peer->uid) >= m_settings.maxConnectionsPerUser)) {
        // Logged once per run of refusals, not once per connection.
        if (m_refusedUnlogged++ == 0)
            qWarning().noquote() << "VeyraVPN helper: too many open connections (uid" << peer->uid << "); refusing new ones";
        ::close(descriptor);
        return;
    }
    // An admitted connection ends the run of refusals, so the next refusal is logged again.
    m_refusedUnlogged = 0;
    auto *socket = new QLocalSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    // Counted only once the socket holds the descriptor. connectionClosed takes both counts back,
    // so it has to run exactly once for each connection made here.
    ++m_connections;
    if (counted)
        ++m_connectionsOf[peer->uid];
    // Ownership is compared by this serial, not by pointer, since a later connection may be
    // allocated at the address of a deleted one.
    new HelperConnection(socket, *peer, ++m_nextSerial, m_settings.idleLimit, this);
}

bool TunnelService::ownsTunnel(const HelperConnection *connection) const
{
    return _owns(connection->serial());
}

QCoro::Task<QByteArray> TunnelService::handle(HelperConnection *connection, QByteArray line)
{
    const Json request = parseJsonLimitingNesting(line.toStdString(), kMaxRequestNesting);
    // A readable id is echoed even when the request is refused: {"id":5} gets an error with id 5,
    // while {"id":"5","op":"stop"} gets one with id 0.
    qint64 id = 0;
    if (request.is_object() && request.contains("id") && request["id"].is_number_integer())
        id = request["id"].get<qint64>();
    if (!request.is_object() || !request.contains("op") || !request["op"].is_string() || !request.contains("id")
        || !request["id"].is_number_integer())
        co_return _error(id, _badRequest(QStringLiteral("a request is an object with an integer id and an op")));
    const std::string op = request["op"].get<std::string>();
    if (op == "start") {
        // Only the presence of fields is checked here; _start parses its content. A missing
        // killSwitch means false.
        if (!_onlyMembers(request, {"id", "op", "fields", "killSwitch"}) || !request.contains("fields")
            || (request.contains("killSwitch") && !request["killSwitch"].is_boolean()))
            co_return _error(id, _badRequest(QStringLiteral("start takes id, op, fields and optionally killSwitch (true or false)")));
        co_return co_await _start(connection, id, request["fields"], request.value("killSwitch", false));
    }
    // This comes before the ops are told apart, so an unknown op with extra members is refused for
    // its members, not for its name.
    if (!_onlyMembers(request, {"id", "op"}))
        co_return _error(id, _badRequest(QStringLiteral("%1 takes exactly id and op").arg(QString::fromStdString(op))));
    if (op == "stop")
        co_return co_await _stop(connection, id);
    if (op == "describe")
        co_return co_await _describe(connection, id);
    if (op == "leftovers")
        co_return co_await _leftovers(connection, id);
    if (op == "repair")
        co_return co_await _repair(connection, id);
    if (op == "status") {
        // A connection that does not own the tunnel gets a default status without the controller
        // being asked, so it does not learn of another client's tunnel.
        if (!_owns(connection->serial()))
            co_return _answer(id, "status", HelperProtocol::statusToJson(ProxyStatus{}));
        const ProxyStatus status = co_await m_controller->status();
        co_return _answer(id, "status", HelperProtocol::statusToJson(status));
    }
    co_return _error(id, _badRequest(QStringLiteral("unknown op %1").arg(QString::fromStdString(op))));
}

QCoro::Task<QByteArray> TunnelService::_describe(HelperConnection *connection, qint64 id)
{
    // The connection may be deleted while the access check waits; the QPointer then turns null,
    // and the peer has been copied beforehand.
    QPointer<HelperConnection> alive(connection);
    const PeerCredentials peer = connection->peer();
    // Who may not connect the machine does not make the helper run the core either.
    const PeerAccess::Verdict verdict = co_await m_access.mayConnect(peer);
    if (!verdict.allowed)
        co_return _error(id, ProxyException(QStringLiteral("HELPER_ACCESS_DENIED"), verdict.reason));
    // An empty array stands for no answer: nobody is left to read one, and the core is not run for
    // it.
    if (!alive || alive->isClosed())
        co_return QByteArray();
    CoreReportFacts facts = co_await m_controller->describeCore();
    // What the core wrote belongs to the user whose tunnel it ran (node
    // hosts, addresses): anyone else learns only the version and the check.
    if (!m_lastOwnerUid || *m_lastOwnerUid != peer.uid)
        facts.recentOutput.clear();
    co_return _answer(id, "core", HelperProtocol::factsToJson(facts));
}

// Both parts are needed: after the core has died under a kill switch the owner is still set, yet
// no tunnel runs.
QCoro::Task<bool> TunnelService::_tunnelRuns()
{
    co_return m_owner && (co_await m_controller->status()).running;
}

// Has to be called with a turn held, as both callers do; otherwise the filter of a start still
// under way could be taken for a leftover.
QCoro::Task<TunnelService::Leftovers> TunnelService::_findLeftovers()
{
    Leftovers found;
    if (co_await _tunnelRuns())
        co_return found;
    found.filter = co_await m_filter.find();
    // Index 0 means there is no such device, and a dnsLink of 0 likewise means nothing was found.
    const int link = int(::if_nametoindex(CoreConfigBuilder::kTunnelDevice.toLocal8Bit().constData()));
    if (link != 0 && co_await m_resolved.hasSettings(link))
        found.dnsLink = link;
    // A failed process search is logged only, so the filter and DNS findings still reach the
    // caller.
    try {
        found.cores = co_await CoreProcess::findOwnedCoreProcesses(m_controller->configFilePath());
    } catch (const std::exception &error) {
        qWarning().noquote() << "VeyraVPN helper: cannot look for stray cores:" << error.what();
    }
    co_return found;
}

QCoro::Task<QByteArray> TunnelService::_leftovers(HelperConnection *connection, qint64 id)
{
    QPointer<HelperConnection> alive(connection);
    const PeerAccess::Verdict verdict = co_await m_access.mayConnect(connection->peer());
    if (!verdict.allowed)
        co_return _error(id, ProxyException(QStringLiteral("HELPER_ACCESS_DENIED"), verdict.reason));
    if (!alive || alive->isClosed())
        co_return QByteArray();
    SerialQueue::Turn turn = co_await m_queue.next();
    const Leftovers found = co_await _findLeftovers();
    // A kill switch's filter sets both networkHeld and filter; any other filter found sets filter
    // alone.
    co_return _answer(id, "leftovers",
                      Json{{"networkHeld", found.filter == PacketFilter::Found::KillSwitch},
                           {"filter", found.filter != PacketFilter::Found::None},
                           {"dns", found.dnsLink != 0},
                           {"core", !found.cores.isEmpty()}});
}

QCoro::Task<QByteArray> TunnelService::_repair(HelperConnection *connection, qint64 id)
{
    QPointer<HelperConnection> alive(connection);
    const PeerCredentials peer = connection->peer();
    const PeerAccess::Verdict verdict = co_await m_access.mayConnect(peer);
    if (!verdict.allowed)
        co_return _error(id, ProxyException(QStringLiteral("HELPER_ACCESS_DENIED"), verdict.reason));
    if (!alive || alive->isClosed())
        co_return QByteArray();
    SerialQueue::Turn turn = co_await m_queue.next();
    // Asked only once the turn is held, because a start queued earlier may have brought up a
    // tunnel during the wait.
    if (co_await _tunnelRuns())
        co_return _error(id, ProxyException(QStringLiteral("HELPER_TUNNEL_RUNNING"), QStringLiteral("连接正在运行，请先关闭连接再修复网络")));
    const Leftovers found = co_await _findLeftovers();
    Json removed = Json::array();
    if (found.filter != PacketFilter::Found::None) {
        // Forgotten before the table goes: its removal also reaches the nft watch, and the
        // _restoreFilter started by that must find no policy, or it would put the filter back.
        m_policy.reset();
        m_killSwitch = false;
        if (co_await m_filter.clear())
            removed.push_back("filter");
    }
    if (found.dnsLink != 0) {
        co_await m_resolved.revert(found.dnsLink);
        removed.push_back("dns");
    }
    // A process that cannot be ended does not keep the others from being tried, and "core" is
    // listed once however many ended.
    bool endedCore = false;
    for (const qint64 pid : found.cores) {
        try {
            co_await CoreProcess::endStrayCoreProcess(pid, m_controller->configFilePath());
            endedCore = true;
        } catch (const std::exception &error) {
            qWarning().noquote() << "VeyraVPN helper: cannot end a stray core:" << error.what();
        }
    }
    if (endedCore)
        removed.push_back("core");
    qInfo().noquote() << "VeyraVPN helper: uid" << peer.uid << "repaired the network; removed" << QString::fromStdString(removed.dump());
    co_return _answer(id, "repair", Json{{"removed", removed}});
}

// Keeps at most one nft monitor process, whose output leads to _restoreFilter.
void TunnelService::_watchFilter()
{
    if (m_filterWatch)
        return;
    // nft reports every table's removal, also by a ruleset flush.
    m_filterWatch = new QProcess(this);
    // Runs in the child before nft is executed, so that the kernel kills the monitor when its
    // parent dies instead of leaving it behind.
    m_filterWatch->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    connect(m_filterWatch, &QProcess::readyReadStandardOutput, this, [this] {
        bool removed = false;
        // Only complete lines are taken; a partial one stays buffered until more output arrives.
        // Several removals in one batch start a single restore.
        while (m_filterWatch->canReadLine()) {
            const QByteArray line = m_filterWatch->readLine();
            // This compares a prefix, so a table with a longer name can match too; _restoreFilter
            // then finds the helper's own table in place and does nothing.
            removed = removed || line.startsWith(QByteArray("delete table inet ") + PacketFilter::kTable.toLatin1());
        }
        if (removed)
            Detached::start(_restoreFilter(), &_logFailure);
    });
    connect(m_filterWatch, &QProcess::finished, this, [this] {
        qWarning().noquote() << "VeyraVPN helper: the watch on its packet filter ended";
        // deleteLater, because the process is still emitting its signal here. Clearing the pointer
        // lets the next _guard start a new watch.
        m_filterWatch->deleteLater();
        m_filterWatch = nullptr;
    });
    m_filterWatch->start(m_settings.nft, {QStringLiteral("monitor"), QStringLiteral("tables")});
}

QCoro::Task<> TunnelService::_restoreFilter()
{
    // Waiting for the turn lets a stop, start or repair under way finish first. After that
    // m_policy tells whether a filter is still wanted, and find() whether it is missing.
    SerialQueue::Turn turn = co_await m_queue.next();
    // The helper's own replacements also remove the table for a moment.
    if (!m_policy || co_await m_filter.find() != PacketFilter::Found::None)
        co_return;
    qWarning().noquote() << "VeyraVPN helper: its packet filter was removed by someone else; putting it back";
    if (!co_await m_filter.apply(*m_policy))
        qWarning().noquote() << "VeyraVPN helper: the packet filter could not be put back";
}

// Checks access, parses the node, claims the tunnel and then lets _startTunnel do the work. A
// connection that already owns the tunnel may start again; any other gets the busy error.
QCoro::Task<QByteArray> TunnelService::_start(HelperConnection *connection, qint64 id, Json fieldsJson, bool killSwitch)
{
    QPointer<HelperConnection> asker(connection);
    const quint64 serial = connection->serial();
    const PeerCredentials peer = connection->peer();
    const PeerAccess::Verdict verdict = co_await m_access.mayConnect(peer);
    if (!verdict.allowed) {
        qInfo().noquote() << "VeyraVPN helper: refused a connect request of uid" << peer.uid;
        co_return _error(id, ProxyException(QStringLiteral("HELPER_ACCESS_DENIED"), verdict.reason));
    }
    if (!asker || asker->isClosed())
        co_return QByteArray();

    // Parsed before the queue and the owner are touched, so a malformed node leaves a running
    // tunnel as it is.
    CoreOutboundFields fields;
    try {
        fields = CoreOutboundFields::fromJson(fieldsJson);
    } catch (const CoreFieldError &error) {
        co_return _error(id, ProxyException(QStringLiteral("CORE_CONFIG_INVALID"),
                                            QStringLiteral("节点配置不完整或与当前 Orlivo-Core 不兼容"),
                                            QStringLiteral("VeyraVPN system helper refused the node: %1").arg(QString::fromUtf8(error.what()))));
    }

    // One tunnel per machine: it belongs to the connection that started it
    // until its stop has completed.
    const auto busy = [&] {
        return _error(id, ProxyException(QStringLiteral("HELPER_BUSY"),
                                         QStringLiteral("本机已有另一个 VeyraVPN 连接正在运行（可能属于其他用户）。请等它断开后再连接。")));
    };
    // Refuses at once instead of queueing behind the other client's work. The same test follows
    // once the turn is held, since someone else may have become owner during the wait.
    if (m_owner && m_owner->serial != serial)
        co_return busy();
    SerialQueue::Turn turn = co_await m_queue.next();
    if (!asker || asker->isClosed())
        co_return QByteArray();
    if (m_owner && m_owner->serial != serial)
        co_return busy();
    // Set before anything is built: if the client disconnects during the start, connectionClosed
    // sees it as owner and queues the cleanup, and other clients are told busy.
    m_owner = Owner{serial, asker};
    m_lastOwnerUid = peer.uid;
    // Has to be read before _startTunnel, because _guard replaces m_policy. True for a reconnect
    // after the core died under a kill switch, false for a restart while the core still runs.
    const bool heldBefore = m_policy && m_policy->killSwitch && !(co_await m_controller->status()).running;
    qInfo().noquote() << "VeyraVPN helper: starting the core for uid" << peer.uid;
    // Carries the error out of the handlers, since C++ allows no co_await inside a catch block and
    // the cleanup below has to wait.
    std::optional<ProxyException> failure;
    try {
        const ProxyStatus status = co_await _startTunnel(asker, serial, fields, killSwitch);
        if (_owns(serial))
            co_return _answer(id, "status", HelperProtocol::statusToJson(status));
        co_return QByteArray(); // the asker went away meanwhile: undone
    } catch (const ProxyException &error) {
        failure = error;
    } catch (const std::exception &error) {
        failure = ProxyException(QStringLiteral("CORE_START_FAILED"), ProxyException::_readableForCode(QStringLiteral("CORE_START_FAILED")),
                                 QString::fromUtf8(error.what()));
    }
    // No tunnel: nothing is held back either; but a kill switch's block
    // that held before this start (the core had died) goes on holding, so
    // a failed reconnect never opens the network.
    bool keptBlock = false;
    try {
        // The block stays only if this request also asks for a kill switch, the recorded policy
        // still has one and the client is there to lift it later. Here the core and DNS are ended
        // without touching the filter; otherwise everything is undone.
        if (killSwitch && heldBefore && m_policy && m_policy->killSwitch && asker && !asker->isClosed()) {
            if (m_routedLink)
                co_await m_resolved.revert(std::exchange(m_routedLink, 0));
            co_await m_controller->stop();
            // _afterExit reads this flag and leaves the filter in place while it is true.
            m_killSwitch = true;
            keptBlock = true;
        } else {
            co_await _stopGuarded();
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "VeyraVPN helper: ending a failed start:" << error.what();
    }
    // The connection keeps a block it holds: its stop or its end lifts it.
    if (_owns(serial) && !keptBlock)
        m_owner.reset();
    co_return _error(id, *failure);
}

// Needs the caller's turn and m_owner already set to serial. Failures leave as exceptions, which
// _start cleans up after; an abandoned start cleans up itself and returns a default status.
QCoro::Task<ProxyStatus> TunnelService::_startTunnel(QPointer<HelperConnection> asker, quint64 serial, CoreOutboundFields fields, bool killSwitch)
{
    // After every wait: a client that went away meanwhile (its connection
    // closed) gets no tunnel; what was done so far is undone here, in this
    // turn, before any other start or stop runs.
    const auto abandoned = [&] { return !asker || asker->isClosed() || !_owns(serial); };
    // Kept as a named local on purpose: a lambda coroutine reads its captures from the lambda
    // object, which must therefore outlive the awaits.
    const auto undo = [this, serial]() -> QCoro::Task<ProxyStatus> {
        qInfo().noquote() << "VeyraVPN helper: the client went away during its start; undoing it";
        co_await _stopGuarded();
        if (_owns(serial))
            m_owner.reset();
        co_return ProxyStatus{};
    };

    QList<QHostAddress> nodeAddresses;
    if (!fields.direct) {
        const QHostAddress literal(fields.address);
        if (!literal.isNull()) {
            nodeAddresses = {literal};
        } else {
            // The core's own connection to the node leaves beside the tunnel,
            // to the addresses its name has now.
            // (A named future: GCC 12 mishandles temporaries inside an await.)
            QFuture<QHostInfo> lookup = QtConcurrent::run(&QHostInfo::fromName, fields.address);
            // QHostInfo::fromName blocks, so it runs on a pool thread while the event loop goes on
            // serving clients.
            const QHostInfo found = co_await lookup;
            nodeAddresses = found.addresses();
            if (abandoned())
                co_return co_await undo();
            // Under a kill switch's block the lookup itself may fail; the
            // block still lets the core reach what the name had before.
            if (nodeAddresses.isEmpty() && fields.address == m_lastNodeName)
                nodeAddresses = m_lastNodeAddresses;
            if (nodeAddresses.isEmpty() && killSwitch) {
                throw ProxyException(QStringLiteral("HELPER_NODE_UNRESOLVED"),
                                     QStringLiteral("无法解析节点地址 %1，断线保护开启时无法连接。请检查网络或 DNS 后重试。").arg(fields.address),
                                     QStringLiteral("the lookup of %1 found no address: %2").arg(fields.address, found.errorString()));
            }
            m_lastNodeName = fields.address;
            if (!nodeAddresses.isEmpty())
                m_lastNodeAddresses = nodeAddresses;
        }
    }
    // The filter has to stand before the core starts, so that there is no moment with a tunnel but
    // without its rules.
    if (!co_await _guard(fields, killSwitch, nodeAddresses)) {
        // Tested before throwing: a client that has gone needs the undo, not an error message.
        if (abandoned())
            co_return co_await undo();
        throw ProxyException(QStringLiteral("HELPER_FILTER_FAILED"), QStringLiteral("VeyraVPN 系统服务无法设置防泄漏规则，未连接"),
                             QStringLiteral("nft could not set up the table inet %1 (see the helper's log)").arg(PacketFilter::kTable));
    }
    if (abandoned())
        co_return co_await undo();
    const ProxyStatus status = co_await m_controller->start(fields);
    if (abandoned())
        co_return co_await undo();
    // Comes after the core's start because the settings are tied to the tunnel device's index. A
    // refusal by resolved does not fail the start.
    co_await _routeLookups();
    if (abandoned())
        co_return co_await undo();
    co_return status;
}

// A connection without a tunnel gets a default status, not an error, so a repeated stop succeeds.
// Ownership is tested again after the wait because the tunnel may have been ended by then.
QCoro::Task<QByteArray> TunnelService::_stop(HelperConnection *connection, qint64 id)
{
    const quint64 serial = connection->serial();
    if (!_owns(serial))
        co_return _answer(id, "status", HelperProtocol::statusToJson(ProxyStatus{}));
    SerialQueue::Turn turn = co_await m_queue.next();
    if (!_owns(serial))
        co_return _answer(id, "status", HelperProtocol::statusToJson(ProxyStatus{}));
    try {
        const ProxyStatus status = co_await _stopGuarded();
        // Reached only when stopping worked; after an error the connection stays owner and can ask
        // again.
        m_owner.reset();
        co_return _answer(id, "status", HelperProtocol::statusToJson(status));
    } catch (const ProxyException &error) {
        co_return _error(id, error);
    }
}

void TunnelService::connectionClosed(HelperConnection *connection)
{
    --m_connections;
    const uid_t uid = connection->peer().uid;
    // Entries that reach zero are removed, so the table holds only users with open connections.
    if (uid != 0 && --m_connectionsOf[uid] <= 0)
        m_connectionsOf.remove(uid);
    if (!_owns(connection->serial()))
        return;
    // A client that closed, crashed or was killed takes its tunnel with it.
    qInfo().noquote() << "VeyraVPN helper: the client of uid" << connection->peer().uid << "went away; ending its tunnel";
    // Only the serial is handed on, since the connection may no longer exist when the turn comes.
    Detached::start(_endTunnelOf(connection->serial()), &_logFailure);
}

QCoro::Task<> TunnelService::_endTunnelOf(quint64 serial)
{
    SerialQueue::Turn turn = co_await m_queue.next();
    // Its start, if it was under way, may have undone everything already.
    if (!_owns(serial))
        co_return;
    // A client that is gone cannot lift a block later: it goes with it.
    try {
        // Ownership is dropped even if this throws, as no client is left to retry and the tunnel
        // would stay busy for everyone. The exception goes on to _logFailure.
        co_await _stopGuarded();
    } catch (...) {
        m_owner.reset();
        throw;
    }
    m_owner.reset();
}

QCoro::Task<> TunnelService::shutdown()
{
    // Closed first so that no new clients arrive while the work already queued finishes.
    m_listener.close();
    SerialQueue::Turn turn = co_await m_queue.next();
    co_await _stopGuarded();
    m_owner.reset();
}

// Takes no turn, so it must not be called while queued work is using the filter.
void TunnelService::clearLeftovers()
{
    m_filter.clearLeftoverNow();
}

// Returns whether the filter is now as wanted. fields is a reference into the awaiting caller's
// frame, so this must be awaited and not started detached.
QCoro::Task<bool> TunnelService::_guard(const CoreOutboundFields &fields, bool killSwitch, QList<QHostAddress> nodeAddresses)
{
    m_killSwitch = killSwitch && !fields.direct;
    // Direct mode sends everything beside a proxy by design: nothing to hold back.
    if (fields.direct) {
        m_policy.reset();
        co_return co_await m_filter.clear();
    }
    PacketFilter::Policy policy;
    policy.tunnelDevice = CoreConfigBuilder::kTunnelDevice;
    policy.nodePort = int(fields.port);
    policy.killSwitch = m_killSwitch;
    policy.nodeAddresses = nodeAddresses;
    policy.coreUid = ::geteuid(); // the core runs as the helper's user
    policy.dhcpUids = PacketFilter::dhcpClientUids();
    // Started before the rules are applied, so that a removal soon afterwards is noticed.
    _watchFilter();
    const bool applied = co_await m_filter.apply(policy);
    // Recorded only on success. After a failure the earlier policy remains, and _start consults it
    // to decide whether an older block goes on holding.
    if (applied)
        m_policy = policy;
    co_return applied;
}

QCoro::Task<> TunnelService::_routeLookups()
{
    const int link = int(::if_nametoindex(CoreConfigBuilder::kTunnelDevice.toLocal8Bit().constData()));
    // Without the device there is no link to configure, and lookups stay as they are.
    if (link == 0)
        co_return;
    QList<QHostAddress> servers;
    for (const QString &server : CoreConfigBuilder::kTunnelDnsServers)
        servers << QHostAddress(server);
    if (co_await m_resolved.route(link, servers))
        m_routedLink = link;
}

// Expects the caller to hold a turn and leaves m_owner alone; callers reset that themselves.
QCoro::Task<ProxyStatus> TunnelService::_stopGuarded()
{
    // Lookups first, while the device still exists; the filter last, once
    // the core is gone, and whether or not ending it worked.
    if (m_routedLink) {
        // Zeroed before the wait, so that no other path reverts the same link again.
        const int link = std::exchange(m_routedLink, 0);
        co_await m_resolved.revert(link);
    }
    std::exception_ptr failure;
    ProxyStatus status;
    try {
        status = co_await m_controller->stop();
    } catch (...) {
        // Kept so that the filter is still cleared when stopping the core fails; the caller gets
        // the exception at the end.
        failure = std::current_exception();
    }
    // Reset before clearing, so that the removal reported by the nft watch does not bring the
    // filter back.
    m_policy.reset();
    co_await m_filter.clear();
    m_killSwitch = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return status;
}

// Clears the filter after the core ended by itself without a kill switch. If a new start took its
// turn first, the status shows a running core and that tunnel's filter stays.
QCoro::Task<> TunnelService::_afterExit()
{
    SerialQueue::Turn turn = co_await m_queue.next();
    // A stop or a new start may have come first and settled the filter.
    if (m_killSwitch)
        co_return;
    const ProxyStatus status = co_await m_controller->status();
    if (!status.running && !m_killSwitch) {
        m_policy.reset();
        co_await m_filter.clear();
    }
}

void TunnelService::_announceExit()
{
    // The device is gone, and resolved forgets its link with it.
    m_routedLink = 0;
    if (m_killSwitch)
        qInfo().noquote() << "VeyraVPN helper: the core ended; the kill switch keeps the network blocked until the client reconnects or stops";
    else
        Detached::start(_afterExit(), &_logFailure);
    // m_owner itself is left set after the core's end, so the client can still stop or reconnect;
    // it is only told the new status.
    if (!m_owner || !m_owner->connection)
        return;
    HelperConnection *owner = m_owner->connection;
    // The pointers are parameters, not captures: parameters are copied into the coroutine's frame,
    // whereas captures would vanish with this temporary lambda at the first suspension.
    Detached::start(
        [](QPointer<TunnelService> self, QPointer<HelperConnection> owner) -> QCoro::Task<> {
            const ProxyStatus status = co_await self->m_controller->status();
            if (self && owner)
                owner->send(HelperProtocol::encode(Json{{"event", "status"}, {"status", HelperProtocol::statusToJson(status)}}));
        }(this, owner),
        &_logFailure);
}
