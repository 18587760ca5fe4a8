/*
 * Drives the tunnel through a helper process, exchanging JSON messages over one local socket that
 * is opened on the first request needing it. Each operation goes through _request(), which
 * connects if necessary, sends the message under a fresh id and sleeps until _read() has filed the
 * answer with that id. The answered signal wakes all waiters, and each checks for itself whether
 * its answer came or its connection ended. m_connection numbers the connections, while
 * m_lastStatus and m_blockHeld keep what is known of the tunnel between requests. The object may
 * be destroyed during a suspension, so coroutines check a QPointer before touching members again.
 */
#include "platform/posix/helper_proxy_controller.h"

#include "services/core_config_builder.h"
#include "util/json_nesting.h"
#include "util/next_emission.h"

#include <QCoroLocalSocket>
#include <QDebug>
#include <QPointer>

#include <algorithm>

using Json = HelperProtocol::Json;

namespace {

constexpr std::chrono::milliseconds kConnectTimeout{3000};
constexpr int kMaxAnswerNesting = 8;

std::runtime_error _controllerGone()
{
    return std::runtime_error("VeyraVPN proxy controller was destroyed during the operation");
}

ProxyException _unavailable(const QString &detail)
{
    return ProxyException(QStringLiteral("HELPER_UNAVAILABLE"),
                          QStringLiteral("无法连接 VeyraVPN 系统服务：请确认已安装 VeyraVPN 并且 veyravpn-helper 正在运行"
                                         "（systemctl status veyravpn-helper.socket）"),
                          detail);
}

// Thrown to requests still waiting when the connection goes, and recorded by _lost() as the error
// of a tunnel that was running.
ProxyException _lostConnection()
{
    return ProxyException(QStringLiteral("CORE_EXITED"), QStringLiteral("Orlivo-Core 启动后立即退出"),
                          QStringLiteral("the VeyraVPN system helper closed the connection"));
}

// Built outside the coroutines: GCC 12 cannot keep a braced JSON literal
// across a suspension.
Json _operation(const std::string &op, std::optional<Json> fields = std::nullopt)
{
    // _operation("repair") gives {"op":"repair"}; the "fields" key exists only when fields are
    // passed. _request() adds the id later.
    Json request = {{"op", op}};
    if (fields)
        request["fields"] = std::move(*fields);
    return request;
}

// The status an answer carries, or the failure it reports.
ProxyStatus _statusOf(const Json &answer)
{
    if (answer.contains("error"))
        throw HelperProtocol::errorFromJson(answer["error"]);
    return HelperProtocol::statusFromJson(answer.value("status", Json::object()));
}

} // namespace

HelperProxyController::HelperProxyController(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
}

// Closing the connection ends the tunnel: the helper keeps none without a client.
HelperProxyController::~HelperProxyController() = default;

// node is a reference to the caller's object, so it is read only before the first co_await; what
// is needed afterwards lives in fields.
QCoro::Task<ProxyStatus> HelperProxyController::start(const ServerNode &node, QString mode, std::optional<QString> userUuid)
{
    CoreOutboundFields fields;
    try {
        fields = CoreConfigBuilder::resolve(node, mode, userUuid);
    } catch (const CoreConfigException &error) {
        // Thrown before anything is sent or changed: a running tunnel and m_blockHeld stay as they
        // were.
        throw ProxyException::config(error);
    }
    QPointer<HelperProxyController> self(this);
    Json request = _operation("start", fields.toJson());
    request["killSwitch"] = m_killSwitch;
    // A failed start lifts the block as well.
    m_blockHeld = false;
    const Json answer = co_await _request(std::move(request));
    if (!self)
        throw _controllerGone();
    // Throws when the helper reports an error, which leaves m_lastStatus unchanged and m_blockHeld
    // false.
    m_lastStatus = _statusOf(answer);
    m_blockHeld = m_killSwitch && !fields.direct;
    co_return m_lastStatus;
}

QCoro::Task<ProxyStatus> HelperProxyController::stop()
{
    QPointer<HelperProxyController> self(this);
    // If this throws, m_blockHeld keeps its value, because the helper has not confirmed the stop.
    const ProxyStatus status = co_await _statusRequest(std::string("stop"));
    if (self)
        m_blockHeld = false;
    co_return status;
}

QCoro::Task<ProxyStatus> HelperProxyController::status()
{
    return _statusRequest(std::string("status"));
}

QCoro::Task<CoreReportFacts> HelperProxyController::describeCore()
{
    try {
        const Json answer = co_await _request(_operation("describe"));
        co_return HelperProtocol::factsFromJson(answer.value("core", Json::object()));
    } catch (const std::exception &error) {
        // A report is made all the same; it says the facts are unknown.
        qInfo().noquote() << "VeyraVPN: the system helper did not describe the core:" << error.what();
        co_return CoreReportFacts{};
    }
}

QCoro::Task<QStringList> HelperProxyController::repairNetwork()
{
    QPointer<HelperProxyController> self(this);
    const Json answer = co_await _request(_operation("repair"));
    if (answer.contains("error"))
        throw HelperProtocol::errorFromJson(answer["error"]);
    // Only the names agreed on, in their order, whatever else arrives.
    const Json repair = answer.value("repair", Json::object());
    // A malformed answer counts as nothing removed. For ["core","other","filter"] the loop below
    // returns filter, then core.
    const Json removed = repair.is_object() ? repair.value("removed", Json::array()) : Json::array();
    QStringList names;
    for (const char *known : {"filter", "dns", "core"}) {
        if (removed.is_array() && std::find(removed.begin(), removed.end(), Json(known)) != removed.end())
            names.append(QString::fromLatin1(known));
    }
    // The helper lifted a block it had held for us as well.
    if (self && names.contains(QStringLiteral("filter")))
        m_blockHeld = false;
    co_return names;
}

QCoro::Task<NetworkLeftovers> HelperProxyController::leftovers()
{
    NetworkLeftovers found;
    try {
        const Json answer = co_await _request(_operation("leftovers"));
        const Json facts = answer.value("leftovers", Json::object());
        if (!facts.is_object())
            co_return found;
        // A missing or non-boolean entry reads as false; testing the type first keeps get<bool>()
        // from throwing.
        const auto flag = [&facts](const char *name) { return facts.contains(name) && facts[name].is_boolean() && facts[name].get<bool>(); };
        found.networkHeld = flag("networkHeld");
        found.filter = flag("filter");
        found.dns = flag("dns");
        found.core = flag("core");
    } catch (const std::exception &error) {
        // An older helper, or none: nothing is known to be left.
        qInfo().noquote() << "VeyraVPN: the system helper did not tell what is left:" << error.what();
    }
    co_return found;
}

QCoro::Task<ProxyStatus> HelperProxyController::_statusRequest(std::string op)
{
    // Without a connection the helper holds no tunnel of ours.
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState) {
        // Works on a copy that keeps the error code and detail, so a loss recorded by _lost() is
        // still reported. Neither stop() nor status() opens a connection just to ask.
        ProxyStatus status = m_lastStatus;
        status.running = false;
        status.startedAt.reset();
        status.uplinkBytes = status.downlinkBytes = 0;
        co_return status;
    }
    QPointer<HelperProxyController> self(this);
    const Json answer = co_await _request(_operation(op));
    if (!self)
        throw _controllerGone();
    m_lastStatus = _statusOf(answer);
    co_return m_lastStatus;
}

QCoro::Task<> HelperProxyController::_connect()
{
    QPointer<HelperProxyController> self(this);
    // One attempt at a time: a second caller waits for the first.
    while (m_connecting) {
        // Checked again after each wake-up, since another waiter may have resumed first and begun
        // a new attempt.
        co_await nextEmission(this, &HelperProxyController::connectAttemptDone);
        if (!self)
            throw _controllerGone();
    }
    if (m_socket && m_socket->state() == QLocalSocket::ConnectedState)
        co_return;
    auto socket = std::make_unique<QLocalSocket>();
    QLocalSocket *raw = socket.get();
    m_socket = std::move(socket);
    // Half a line left from the previous connection must not be joined to the first bytes of this
    // one.
    m_reader = {};
    // The disconnected handler captures this number, so a late signal from an earlier socket
    // cannot mark the current connection as lost.
    const quint64 connection = ++m_connection;
    connect(raw, &QLocalSocket::readyRead, this, &HelperProxyController::_read);
    connect(raw, &QLocalSocket::disconnected, this, [this, connection] {
        if (connection == m_connection)
            _lost();
    });
    m_connecting = true;
    const bool connected = co_await qCoro(raw).connectToServer(m_socketPath, QIODevice::ReadWrite, kConnectTimeout);
    if (!self)
        throw _controllerGone();
    // Cleared before the signal, or the woken callers would see an attempt still running and go
    // back to sleep. The signal also comes before the failure is thrown, so that they wake after a
    // failed attempt too.
    m_connecting = false;
    Q_EMIT connectAttemptDone();
    if (!connected)
        throw _unavailable(QStringLiteral("%1: %2").arg(m_socketPath, raw->errorString()));
}

QCoro::Task<Json> HelperProxyController::_request(Json request)
{
    QPointer<HelperProxyController> self(this);
    co_await _connect();
    if (!self)
        throw _controllerGone();
    const qint64 id = m_nextId++;
    // Remembered because an answer can only come on the connection that carried the request. If
    // this is 4 and _lost() raises m_connection to 5, the loop below throws, even if another
    // caller has already reconnected.
    const quint64 connection = m_connection;
    Json message = {{"id", id}};
    for (auto it = request.begin(); it != request.end(); ++it)
        message[it.key()] = it.value();
    m_socket->write(HelperProtocol::encode(message));
    // The answer is looked for before the connection is checked, so one that arrived just before
    // the disconnect is still delivered.
    while (!m_answers.contains(id)) {
        if (connection != m_connection || !m_socket || m_socket->state() != QLocalSocket::ConnectedState)
            throw _lostConnection();
        co_await nextEmission(this, &HelperProxyController::answered);
        if (!self)
            throw _controllerGone();
    }
    // Taking the answer out keeps m_answers from growing with each request.
    co_return m_answers.take(id);
}

void HelperProxyController::_read()
{
    if (!m_socket)
        return;
    m_reader.append(m_socket->readAll());
    // One read may bring several lines or only part of one; an incomplete line stays in m_reader
    // until the rest arrives.
    while (const std::optional<QByteArray> line = m_reader.next()) {
        const Json message = parseJsonLimitingNesting(line->toStdString(), kMaxAnswerNesting);
        if (!message.is_object())
            continue;
        if (message.contains("event")) {
            // The core ended by itself; the next status() reports why.
            const ProxyStatus status = HelperProtocol::statusFromJson(message.value("status", Json::object()));
            qInfo().noquote() << "VeyraVPN: the core ended:" << status.errorCode.value_or(QString()) << status.errorDetail.value_or(QString());
            // Told after this read, not from within it.
            QMetaObject::invokeMethod(this, [this] { _reportCoreExit(); }, Qt::QueuedConnection);
            continue;
        }
        // Answers are filed by id, so they may arrive in another order than the requests. A
        // message without an integer id is dropped.
        if (message.contains("id") && message["id"].is_number_integer())
            m_answers.insert(message["id"].get<qint64>(), message);
    }
    // Tested after the loop, so complete lines ahead of the overlong one are still handled.
    if (m_reader.overflowed()) {
        qWarning().noquote() << "VeyraVPN: the system helper sent an overlong line; disconnecting";
        m_socket->abort();
    }
    Q_EMIT answered();
}

void HelperProxyController::_lost()
{
    // The helper lifts the block of a connection that is gone.
    m_blockHeld = false;
    // The helper ends the tunnel of a lost connection; say so once.
    if (m_lastStatus.running) {
        // Only a tunnel believed to be running gets this error; a status that had already stopped
        // keeps its own.
        const ProxyException lost = _lostConnection();
        m_lastStatus = ProxyStatus{};
        m_lastStatus.errorCode = lost.code();
        m_lastStatus.errorDetail = lost.detail();
    }
    // Raised before the signal, so that each waiting _request() finds its remembered number
    // outdated and throws instead of sleeping on.
    ++m_connection;
    Q_EMIT answered();
}
