#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QCoroTask>

// The helper's own nftables table ("inet veyravpn"): while a tunnel runs it
// keeps traffic from leaving beside it. Applied and removed as a whole with
// `nft -f -`, so a table is never half made, and nothing else on the machine
// (other tables, other programs' rules) is touched.
class PacketFilter
{
public:
    static inline const QString kTable = QStringLiteral("veyravpn");

    struct Policy
    {
        QString tunnelDevice;
        // The core's own connection to the node, which must leave beside the tunnel.
        QList<QHostAddress> nodeAddresses;
        int nodePort = 0;
        // Off: only IPv6 is held back (the tunnel carries IPv4 alone). On:
        // everything but loopback, the tunnel and the core's connection.
        bool killSwitch = false;
    };

    explicit PacketFilter(QString nftExecutable = QStringLiteral("/usr/sbin/nft"));

    // The ruleset that replaces the table with one for `policy`.
    static QByteArray rules(const Policy &policy);

    // Replaces the table; false (and a log line) when nft refuses.
    QCoro::Task<bool> apply(Policy policy);
    // Removes the table, if there is one.
    QCoro::Task<bool> clear();
    // The same, waiting: at the helper's start, before it takes requests, so
    // a table left by a helper that crashed never outlives it.
    bool clearNow();

private:
    QCoro::Task<bool> _run(QByteArray ruleset, const char *what);

    QString m_nft;
};
