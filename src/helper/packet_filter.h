#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <sys/types.h>

// The helper's own nftables table ("inet veyravpn"): while a tunnel runs it
// keeps traffic from leaving beside it. Applied and removed as a whole with
// `nft -f -`, so a table is never half made, and nothing else on the machine
// (other tables, other programs' rules) is touched.
class PacketFilter
{
public:
    static inline const QString kTable = QStringLiteral("veyravpn");
    // The comment that marks the kill switch's form of the table.
    static constexpr const char *kKillSwitchMark = "veyravpn kill switch";

    struct Policy
    {
        QString tunnelDevice;
        // The core's own connection to the node, which must leave beside the tunnel.
        QList<QHostAddress> nodeAddresses;
        int nodePort = 0;
        // Off: only IPv6 is held back (the tunnel carries IPv4 alone). On:
        // everything but loopback, the tunnel and the core's connection.
        bool killSwitch = false;
        // The core's user: only its connections to the node leave beside the tunnel.
        uid_t coreUid = 0;
        // The users whose DHCP clients may renew a lease beside the tunnel
        // (root, and the system's own DHCP users where they exist).
        QList<uid_t> dhcpUids{0};
    };

    // What a table left on the machine is.
    enum class Found { None, Guard, KillSwitch };

    explicit PacketFilter(QString nftExecutable = QStringLiteral("/usr/sbin/nft"));

    // The ruleset that replaces the table with one for `policy`.
    static QByteArray rules(const Policy &policy);

    // Replaces the table; false (and a log line) when nft refuses.
    QCoro::Task<bool> apply(Policy policy);
    // Removes the table, if there is one.
    QCoro::Task<bool> clear();
    // The table there is now, if any, and which form.
    QCoro::Task<Found> find();
    // Waiting, at the helper's start (before it takes requests) and after
    // it ended (ExecStopPost): removes a table left behind unless it is the
    // kill switch's, which holds until the user lifts it (fail closed).
    // Tells what is left.
    Found clearLeftoverNow();

    // The users of the system's DHCP clients that exist here, with root.
    static QList<uid_t> dhcpClientUids();

private:
    QCoro::Task<bool> _run(QByteArray ruleset, const char *what);
    static Found _formOf(int exitCode, const QByteArray &listing);

    QString m_nft;
};
