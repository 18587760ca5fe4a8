#pragma once

#include "account_desk.h"
#include "api_exchange.h"
#include "catalogue.h"
#include "fault_injector.h"
#include "invite_desk.h"
#include "order_desk.h"
#include "ticket_desk.h"

#include <QHttpServer>
#include <QObject>

#include <functional>

class AccountStore;
class QHttpServerResponder;
struct Account;

// The HTTP face of the simulator: panel routes with the envelope and the
// bearer-token check, fault injection, the browser pages and the admin endpoint.
class PanelServer : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        int delayMs = 0;
        int supportReplyMs = 3000;
        bool logRequests = true;
        PanelStyle style = PanelStyle::realistic;
    };

    PanelServer(AccountStore &store, const Catalogue &catalogue, QList<NodeEndpoint> nodeEndpoints,
                FaultInjector faults, Settings settings, QObject *parent = nullptr);

    // Listens on 127.0.0.1; returns the port, or 0 with a reason.
    quint16 listen(quint16 port, QString *error);
    QString baseUrl() const { return m_baseUrl; }

private:
    // Account is null for the routes that need no token.
    using Answer = std::function<ApiReply(const ApiRequest &, Account *)>;
    struct ApiRoute
    {
        QString method;
        bool needsToken = true;
        Answer answer;
    };

    void addApiRoutes();
    void addApiRoute(const QString &path, const QString &method, bool needsToken, Answer answer);
    void addPageRoutes();
    void addAdminRoutes();

    void serveApi(const ApiRoute &route, const ApiRequest &request, QHttpServerResponder &&responder);
    ApiReply answer(const ApiRoute &route, const ApiRequest &request);
    ApiReply adminFaults(const ApiRequest &request);
    ApiReply adminAccounts(const ApiRequest &request);
    void send(QHttpServerResponder &responder, const ApiRequest &request, const ApiReply &reply);

    AccountStore &m_store;
    const Catalogue &m_catalogue;
    const QList<NodeEndpoint> m_nodeEndpoints;
    FaultInjector m_faults;
    const Settings m_settings;
    AccountDesk m_accounts;
    OrderDesk m_orders;
    TicketDesk m_tickets;
    InviteDesk m_invites;
    QHttpServer m_server;
    QString m_baseUrl;
};
