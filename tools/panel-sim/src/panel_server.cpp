/*
 * Serves the simulated panel over HTTP on the loopback address and turns each request into an
 * ApiReply. The constructor registers the routes and the handler for unknown paths; listen() must
 * follow, to bind a port and pass the resulting base address to the desks. API requests go through
 * serveApi(), which applies faults and delays, and then answer(), which checks method and token
 * before it calls a desk. Browser pages and admin routes skip both steps. Every reply that is
 * written leaves through send(), which also logs it.
 */
#include "panel_server.h"

#include "account_store.h"
#include "web_pages.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
// The node list mixes numbers and texts on purpose; it is sent as it is built.
const QString kNodesPath = QStringLiteral("/api/v1/user/server/nodes");

} // namespace

// The store and the catalogue are held by reference, here and in the desks, so both must outlive
// the server. m_server is declared after the desks and is therefore destroyed before them, which
// matters because its route handlers call into them.
PanelServer::PanelServer(AccountStore &store, const Catalogue &catalogue,
                         QList<NodeEndpoint> nodeEndpoints, FaultInjector faults, Settings settings,
                         QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_catalogue(catalogue)
    , m_nodeEndpoints(std::move(nodeEndpoints))
    , m_faults(std::move(faults))
    , m_settings(settings)
    , m_accounts(store, catalogue)
    , m_orders(store, catalogue)
    , m_tickets(store, settings.supportReplyMs)
    , m_invites(store)
{
    addApiRoutes();
    addPageRoutes();
    addAdminRoutes();
    // Answers paths that no route matches. Paths under /api/ get the panel's JSON error in the
    // configured style, the rest an HTML page. m_faults is not asked here, so a fault set on a
    // path without a route has no effect.
    m_server.setMissingHandler([this](const QHttpServerRequest &request,
                                      QHttpServerResponder &&responder) {
        const ApiRequest copy = ApiRequest::from(request);
        const ApiReply reply = copy.path.startsWith(QLatin1String("/api/"))
            ? ApiReply::error(404, QStringLiteral("接口不存在")).styled(m_settings.style)
            : ApiReply::html(404, WebPages::notFound());
        send(responder, copy, reply);
    });
}

quint16 PanelServer::listen(quint16 port, QString *error)
{
    // m_server is the parent, so a listening socket lives as long as the HTTP server. After a
    // failed attempt the object is deleted by hand, otherwise it would stay as an unused child;
    // its error text has to be read before that.
    auto *tcpServer = new QTcpServer(&m_server);
    if (!tcpServer->listen(QHostAddress::LocalHost, port)) {
        *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(tcpServer->errorString());
        delete tcpServer;
        return 0;
    }
    m_server.bind(tcpServer);
    // The port is read back because a request for port 0 lets the system choose. If it picks
    // 49152, that number and not 0 goes into the base address and to the caller.
    const quint16 chosen = tcpServer->serverPort();
    m_baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(chosen);
    // The address is known only after binding, so the desks receive it here and not in their
    // constructors. OrderDesk stores its own copy, so a later change of m_baseUrl alone would not
    // reach it.
    m_accounts.setBaseUrl(m_baseUrl);
    m_orders.setBaseUrl(m_baseUrl);
    m_invites.setBaseUrl(m_baseUrl);
    return chosen;
}

void PanelServer::addApiRoutes()
{
    // Names for the needsToken argument below. Handlers registered with token dereference the
    // account unchecked, because answer() refuses the request first when no account matches. A
    // handler registered as open gets a null account and must not touch it.
    const bool open = false;
    const bool token = true;
    addApiRoute(QStringLiteral("/api/v1/passport/auth/login"), kPost, open,
                [this](const ApiRequest &r, Account *) { return m_accounts.login(r); });
    addApiRoute(QStringLiteral("/api/v1/passport/auth/register"), kPost, open,
                [this](const ApiRequest &r, Account *) { return m_accounts.registerAccount(r); });
    addApiRoute(QStringLiteral("/api/v1/user/checkLogin"), kGet, token,
                [this](const ApiRequest &, Account *a) { return m_accounts.checkLogin(*a); });
    addApiRoute(QStringLiteral("/api/v1/user/getSubscribe"), kGet, token,
                [this](const ApiRequest &, Account *a) { return m_accounts.subscription(*a); });
    addApiRoute(QStringLiteral("/api/v1/user/info"), kGet, token,
                [this](const ApiRequest &, Account *a) { return m_accounts.info(*a); });
    addApiRoute(QStringLiteral("/api/v1/client/app/getVersion"), kGet, open,
                [this](const ApiRequest &, Account *) { return m_accounts.appConfig(); });
    // The path constant is shared with serveApi(), which compares against it to exempt this answer
    // from part of the styling. The token is required, but the list does not depend on which
    // account asks.
    addApiRoute(kNodesPath, kGet, token,
                [this](const ApiRequest &, Account *) {
                    return ApiReply::data(m_catalogue.nodesJson(m_nodeEndpoints));
                });
    addApiRoute(QStringLiteral("/api/v1/user/plan/fetch"), kGet, token,
                [this](const ApiRequest &, Account *) { return m_orders.plans(); });
    addApiRoute(QStringLiteral("/api/v1/user/order/save"), kPost, token,
                [this](const ApiRequest &r, Account *a) { return m_orders.create(*a, r); });
    addApiRoute(QStringLiteral("/api/v1/user/order/checkout"), kPost, token,
                [this](const ApiRequest &r, Account *a) { return m_orders.checkout(*a, r); });
    addApiRoute(QStringLiteral("/api/v1/user/order/fetch"), kGet, token,
                [this](const ApiRequest &, Account *a) { return m_orders.list(*a); });
    addApiRoute(QStringLiteral("/api/v1/user/order/getPaymentMethod"), kGet, token,
                [this](const ApiRequest &, Account *) { return m_orders.paymentMethods(); });
    addApiRoute(QStringLiteral("/api/v1/user/order/cancel"), kPost, token,
                [this](const ApiRequest &r, Account *a) { return m_orders.cancel(*a, r); });
    addApiRoute(QStringLiteral("/api/v1/user/ticket/fetch"), kGet, token,
                [this](const ApiRequest &r, Account *a) { return m_tickets.fetch(*a, r); });
    addApiRoute(QStringLiteral("/api/v1/user/ticket/save"), kPost, token,
                [this](const ApiRequest &r, Account *a) { return m_tickets.create(*a, r); });
    addApiRoute(QStringLiteral("/api/v1/user/ticket/reply"), kPost, token,
                [this](const ApiRequest &r, Account *a) { return m_tickets.reply(*a, r); });
    addApiRoute(QStringLiteral("/api/v1/user/ticket/close"), kPost, token,
                [this](const ApiRequest &r, Account *a) { return m_tickets.close(*a, r); });
    addApiRoute(QStringLiteral("/api/v1/user/invite/fetch"), kGet, token,
                [this](const ApiRequest &, Account *a) { return m_invites.fetch(*a); });
    addApiRoute(QStringLiteral("/api/v1/user/invite/save"), kPost, token,
                [this](const ApiRequest &, Account *a) { return m_invites.generate(*a); });
    addApiRoute(QStringLiteral("/api/v1/user/invite/agentStats"), kGet, token,
                [this](const ApiRequest &, Account *a) { return m_invites.agentStats(*a); });
}

// Registers the path without naming a method to the HTTP server, so that a wrong method still
// reaches answer() and gets the panel's own 405. The handler captures the route by value because
// the local one is gone when requests arrive.
void PanelServer::addApiRoute(const QString &path, const QString &method, bool needsToken,
                              Answer answer)
{
    const ApiRoute route{method, needsToken, std::move(answer)};
    m_server.route(path, [this, route](const QHttpServerRequest &request,
                                       QHttpServerResponder &&responder) {
        serveApi(route, ApiRequest::from(request), std::move(responder));
    });
}

// Decides the fate of one API request: drop it, replace its answer by a fault, or run the route,
// each possibly after a delay.
void PanelServer::serveApi(const ApiRoute &route, const ApiRequest &request,
                           QHttpServerResponder &&responder)
{
    // The fault is picked once, on arrival, and copied into the closure below. Changing the fault
    // list during the delay no longer affects this request.
    const std::optional<Fault> fault = m_faults.take(request.path);
    const bool drop = fault && fault->kind == Fault::Kind::Drop;
    // The general delay and the fault's delay add up: 200 ms from the settings and 500 ms from a
    // fault send the answer after 700 ms.
    const int delayMs = m_settings.delayMs + (fault ? fault->delayMs : 0);

    // The answer is computed when it is sent, so that a delayed answer shows the
    // state of that moment, like a slow real server.
    auto pending = std::make_shared<QHttpServerResponder>(std::move(responder));
    // The pointer turns null when the socket is deleted, which finish() checks before using the
    // connection. The socket is also the timer's context object, so its deletion cancels a waiting
    // call. The responder can only be moved, so it sits in a shared pointer to keep the closure
    // copyable.
    const QPointer<QTcpSocket> socket = pending->socket();
    // Route and request are captured by value, since the caller's objects may be gone by the time
    // the timer fires.
    auto finish = [this, route, request, fault, drop, pending, socket] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return; // the client gave up meanwhile
        if (drop) {
            // A dropped request never reaches send(), so it is logged here.
            if (m_settings.logRequests)
                qInfo("%s %s -> connection dropped", qPrintable(request.method), qPrintable(request.path));
            // Closes the connection at once without writing a status line, so the client sees a
            // broken connection and not an HTTP error.
            socket->abort();
            return;
        }
        // A Delay fault changes only the timing, so the normal answer follows. Any other kind
        // replaces the answer and the route's handler does not run: with an http500 fault on the
        // order/save path, no order is created.
        const bool faulty = fault && fault->kind != Fault::Kind::Delay;
        send(*pending, request,
             faulty ? fault->reply() : answer(route, request).styled(m_settings.style, request.path != kNodesPath));
    };
    // Dropping always waits for the next event-loop turn: the server still uses
    // the connection while this handler runs.
    if (delayMs > 0 || drop)
        QTimer::singleShot(delayMs, socket.data(), finish);
    else
        finish();
}

// Checks the method before the token, so a GET on a POST route gives 405 even without a login. The
// account is looked up at this point, after any delay, so a token that stops matching during the
// wait is refused.
ApiReply PanelServer::answer(const ApiRoute &route, const ApiRequest &request)
{
    if (request.method != route.method)
        return ApiReply::error(405, QStringLiteral("请求方法不被允许"));
    Account *account = nullptr;
    if (route.needsToken) {
        account = m_store.accountByToken(request.bearerToken);
        if (!account)
            return ApiReply::error(403, QStringLiteral("未登录或登录已过期"));
    }
    return route.answer(request, account);
}

void PanelServer::addPageRoutes()
{
    // Shared by the page routes: copies the request, renders and sends within the same call, so
    // passing the responder by reference is enough. The handlers capture this helper by value
    // because it is a local of this function.
    const auto page = [this](const QHttpServerRequest &request, QHttpServerResponder &responder,
                             const std::function<ApiReply(const ApiRequest &)> &render) {
        const ApiRequest copy = ApiRequest::from(request);
        send(responder, copy, render(copy));
    };
    m_server.route(QStringLiteral("/"), [this, page](const QHttpServerRequest &request,
                                                     QHttpServerResponder &&responder) {
        page(request, responder, [this](const ApiRequest &) {
            // m_baseUrl is read on each request. The route is registered in the constructor, when
            // the address is still empty.
            return ApiReply::html(200, WebPages::home(m_baseUrl));
        });
    });
    m_server.route(QStringLiteral("/promo"), [page](const QHttpServerRequest &request,
                                                    QHttpServerResponder &&responder) {
        page(request, responder, [](const ApiRequest &) {
            return ApiReply::html(200, WebPages::promo());
        });
    });
    // The path segment matched by <arg> arrives as the handler's first parameter, ahead of the
    // request.
    m_server.route(QStringLiteral("/download/<arg>"),
                   [page](const QString &file, const QHttpServerRequest &request,
                          QHttpServerResponder &&responder) {
                       page(request, responder, [file](const ApiRequest &) {
                           return ApiReply::html(200, WebPages::download(file));
                       });
                   });
    m_server.route(QStringLiteral("/pay/<arg>"),
                   [this, page](const QString &tradeNo, const QHttpServerRequest &request,
                                QHttpServerResponder &&responder) {
                       page(request, responder, [this, tradeNo](const ApiRequest &r) {
                           // Only GET and POST go on to the order desk. The comparison in the call
                           // becomes its confirm argument, so a POST pays and a GET just shows the
                           // order; a PUT ends here with 405.
                           if (r.method != kGet && r.method != kPost)
                               return ApiReply::html(405, WebPages::notFound());
                           return m_orders.payPage(tradeNo, r.method == kPost);
                       });
                   });
}

// These routes do not consult the faults, so they keep answering while a fault on "*" drops every
// API request, and a DELETE can still lift it.
void PanelServer::addAdminRoutes()
{
    m_server.route(QStringLiteral("/__admin/faults"), [this](const QHttpServerRequest &request,
                                                             QHttpServerResponder &&responder) {
        const ApiRequest copy = ApiRequest::from(request);
        send(responder, copy, adminFaults(copy));
    });
    m_server.route(QStringLiteral("/__admin/accounts"), [this](const QHttpServerRequest &request,
                                                               QHttpServerResponder &&responder) {
        const ApiRequest copy = ApiRequest::from(request);
        send(responder, copy, adminAccounts(copy));
    });
}

// Sets an account's place in the invite programme, as the operator does when
// it admits an application or grants an agent level.
ApiReply PanelServer::adminAccounts(const ApiRequest &request)
{
    if (request.method != kPost)
        return ApiReply::error(405, QStringLiteral("use POST"));
    const auto body = request.jsonBody();
    if (!body)
        return ApiReply::error(400, QStringLiteral("body must be a JSON object"));
    Account *account = m_store.accountByEmail(body->value(QStringLiteral("email")).toString().trimmed().toLower());
    if (!account)
        return ApiReply::error(404, QStringLiteral("no account with this \"email\""));
    // Returns two nested optionals to tell three cases apart. For "agent_level", 12 is out of
    // range and gives an empty outer value, a missing member gives a filled outer with an empty
    // inner value, and 3 gives 3.
    const auto number = [&](const char *key, qint64 low, qint64 high) -> std::optional<std::optional<qint64>> {
        const QJsonValue value = body->value(QLatin1String(key));
        if (value.isUndefined())
            return std::optional<qint64>();
        const auto parsed = integerMember(value);
        if (!parsed || *parsed < low || *parsed > high)
            return std::nullopt;
        return parsed;
    };
    const auto affStatus = number("aff_status", 0, 2);
    const auto agentLevel = number("agent_level", 0, 9);
    const QJsonValue applyRequired = body->value(QStringLiteral("aff_apply_required"));
    // All members are checked before the first one is written, so a refused request leaves the
    // account as it was.
    if (!affStatus || !agentLevel || !(applyRequired.isUndefined() || applyRequired.isBool()))
        return ApiReply::error(422, QStringLiteral("\"aff_status\" is 0-2, \"agent_level\" 0-9, \"aff_apply_required\" a boolean"));
    // Tests whether the member was sent, not its value: "aff_status": 0 still resets the status,
    // while leaving it out keeps the old one.
    if (*affStatus)
        account->affStatus = int(**affStatus);
    if (*agentLevel)
        account->agentLevel = int(**agentLevel);
    if (applyRequired.isBool())
        account->affApplyRequired = applyRequired.toBool();
    m_store.commit();
    return ApiReply::data(QJsonObject{{QStringLiteral("email"), account->email},
                                      {QStringLiteral("aff_status"), account->affStatus},
                                      {QStringLiteral("aff_apply_required"), account->affApplyRequired},
                                      {QStringLiteral("agent_level"), account->agentLevel}});
}

// Each accepted request, whether GET, POST or DELETE, ends with the resulting fault list, so the
// caller sees the effect of a change at once.
ApiReply PanelServer::adminFaults(const ApiRequest &request)
{
    if (request.method == QLatin1String("DELETE")) {
        m_faults.clear();
    } else if (request.method == kPost) {
        const auto body = request.jsonBody();
        if (!body)
            return ApiReply::error(400, QStringLiteral("body must be a JSON object"));
        const QString path = body->value(QStringLiteral("path")).toString().trimmed();
        if (!FaultInjector::isValidPath(path))
            return ApiReply::error(422, QStringLiteral("\"path\" must start with \"/\" or be \"*\""));
        // "none" is handled before Fault::fromJson() because it names no fault; it removes the
        // entry for this path and leaves the others.
        if (body->value(QStringLiteral("kind")).toString() == QLatin1String("none")) {
            m_faults.remove(path);
        } else {
            QString error;
            const auto fault = Fault::fromJson(*body, &error);
            if (!fault)
                return ApiReply::error(422, error);
            m_faults.set(path, *fault);
        }
    } else if (request.method != kGet) {
        return ApiReply::error(405, QStringLiteral("use GET, POST or DELETE"));
    }
    return ApiReply::data(m_faults.toJson());
}

// Writes the reply and, unless logging is off, its final status after styling or fault
// replacement.
void PanelServer::send(QHttpServerResponder &responder, const ApiRequest &request,
                       const ApiReply &reply)
{
    if (m_settings.logRequests)
        qInfo("%s %s -> %d", qPrintable(request.method), qPrintable(request.path), reply.status);
    responder.write(reply.body, {{"Content-Type", reply.contentType}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.status));
}
