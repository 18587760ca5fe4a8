#pragma once

#include <QDBusConnection>
#include <QHostAddress>
#include <QList>
#include <QCoroTask>

// Name lookups while a tunnel runs: where systemd-resolved runs, the tunnel's
// link gets the tunnel's DNS servers, the routing domain "~." and the default
// route for lookups, so no query leaves by another link's more specific
// domain. Where it does not run, the log says so and nothing is changed.
class ResolvedLink
{
public:
    explicit ResolvedLink(QDBusConnection bus = QDBusConnection::systemBus());

    // Routes every lookup to `servers` over the link with index `ifindex`;
    // false when resolved does not run or refused.
    QCoro::Task<bool> route(int ifindex, QList<QHostAddress> servers);
    // Gives the link back to resolved's own settings.
    QCoro::Task<> revert(int ifindex);
    // Whether resolved runs and has DNS servers set on the link.
    QCoro::Task<bool> hasSettings(int ifindex);

private:
    QCoro::Task<bool> _runs();
    QCoro::Task<bool> _call(QString method, QList<QVariant> arguments);

    QDBusConnection m_bus;
};
