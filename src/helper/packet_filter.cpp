#include "helper/packet_filter.h"

#include "platform/process_runner.h"

#include <QDebug>
#include <QProcess>

#include <pwd.h>

using namespace std::chrono_literals;

namespace {

constexpr auto kNftLimit = 10s;

// Creating the table first makes the delete valid when there is none.
QByteArray _dropTable()
{
    return QStringLiteral("table inet %1\ndelete table inet %1\n").arg(PacketFilter::kTable).toUtf8();
}

} // namespace

PacketFilter::PacketFilter(QString nftExecutable) : m_nft(std::move(nftExecutable)) {}

QByteArray PacketFilter::rules(const Policy &policy)
{
    QStringList dhcpUsers;
    for (const uid_t uid : policy.dhcpUids)
        dhcpUsers << QString::number(uid);
    const QString dhcp = QStringLiteral("meta skuid { %1 }").arg(dhcpUsers.join(QStringLiteral(", ")));

    QString text = QString::fromUtf8(_dropTable());
    text += QStringLiteral("table inet %1 {\n").arg(kTable);
    // The mark a helper that starts reads to keep a kill switch's block.
    if (policy.killSwitch)
        text += QStringLiteral("    comment \"%1\"\n").arg(QLatin1String(kKillSwitchMark));
    text += QStringLiteral("    chain output {\n        type filter hook output priority filter; policy accept;\n");
    text += QStringLiteral("        oifname \"lo\" accept\n");
    // Answers to connections made to this machine (an SSH session into it).
    text += QStringLiteral("        ct direction reply accept\n");
    // Of link-local and link multicast traffic only neighbour discovery
    // (with the listener reports it needs) and DHCPv6: no mDNS, LLMNR or DNS
    // to a router's link-local address.
    text += QStringLiteral("        icmpv6 type { nd-router-solicit, nd-router-advert, nd-neighbor-solicit, nd-neighbor-advert, nd-redirect } accept\n");
    text += QStringLiteral("        ip6 daddr ff02::/16 icmpv6 type { mld-listener-report, mld2-listener-report } accept\n");
    text += QStringLiteral("        ip6 daddr ff02::1:2 udp sport 546 udp dport 547 %1 accept\n").arg(dhcp);
    // The core's own connection to its node, and no other process's.
    for (const QHostAddress &node : policy.nodeAddresses) {
        const bool v6 = node.protocol() == QAbstractSocket::IPv6Protocol;
        text += QStringLiteral("        meta skuid %1 %2 daddr %3 tcp dport %4 accept\n")
                    .arg(policy.coreUid)
                    .arg(v6 ? QStringLiteral("ip6") : QStringLiteral("ip"), node.toString())
                    .arg(policy.nodePort);
    }
    if (policy.killSwitch) {
        text += QStringLiteral("        oifname \"%1\" accept\n").arg(policy.tunnelDevice);
        // The physical link's lease must be renewed while the block holds.
        text += QStringLiteral("        udp sport 68 udp dport 67 %1 accept\n").arg(dhcp);
        text += QStringLiteral("        drop\n");
    } else {
        // Dropped on the way out, a packet fails its sender at once (EPERM):
        // programs fall back to IPv4 without waiting.
        text += QStringLiteral("        meta nfproto ipv6 drop\n");
    }
    text += QStringLiteral("    }\n");
    // What this machine forwards (containers, virtual machines, a hotspot)
    // is held back the same way.
    text += QStringLiteral("    chain forward {\n        type filter hook forward priority filter; policy accept;\n");
    text += QStringLiteral("        ct direction reply accept\n");
    if (policy.killSwitch) {
        text += QStringLiteral("        oifname \"%1\" accept\n").arg(policy.tunnelDevice);
        text += QStringLiteral("        drop\n");
    } else {
        text += QStringLiteral("        meta nfproto ipv6 drop\n");
    }
    text += QStringLiteral("    }\n}\n");
    return text.toUtf8();
}

QList<uid_t> PacketFilter::dhcpClientUids()
{
    QList<uid_t> uids{0};
    // systemd-networkd's and dhcpcd's clients run as users of their own.
    for (const char *name : {"systemd-network", "dhcpcd"}) {
        if (const struct passwd *user = ::getpwnam(name))
            uids << user->pw_uid;
    }
    return uids;
}

PacketFilter::Found PacketFilter::_formOf(int exitCode, const QByteArray &listing)
{
    if (exitCode != 0)
        return Found::None;
    return listing.contains(QByteArray("comment \"") + kKillSwitchMark + '"') ? Found::KillSwitch : Found::Guard;
}

QCoro::Task<PacketFilter::Found> PacketFilter::find()
{
    ProcessOptions options;
    options.timeout = kNftLimit;
    QStringList arguments{QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), kTable};
    try {
        const ProcessResult listed = co_await runProcess(m_nft, arguments, options);
        co_return _formOf(listed.exitCode, listed.standardOutput.toUtf8());
    } catch (const std::exception &error) {
        qWarning().noquote() << "VeyraVPN helper: cannot look at its packet filter:" << error.what();
        co_return Found::None;
    }
}

QCoro::Task<bool> PacketFilter::apply(Policy policy)
{
    return _run(rules(policy), "set up");
}

QCoro::Task<bool> PacketFilter::clear()
{
    return _run(_dropTable(), "remove");
}

PacketFilter::Found PacketFilter::clearLeftoverNow()
{
    QProcess list;
    list.start(m_nft, {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), kTable});
    if (!list.waitForFinished(int(std::chrono::milliseconds(kNftLimit).count()))) {
        qWarning().noquote() << "VeyraVPN helper: cannot run" << m_nft << "to look for a packet filter left behind:" << list.errorString();
        return Found::None;
    }
    const Found found = _formOf(list.exitStatus() == QProcess::NormalExit ? list.exitCode() : -1, list.readAllStandardOutput());
    if (found == Found::KillSwitch) {
        qInfo().noquote() << "VeyraVPN helper: the kill switch's block was left in place; it holds until the user lifts it";
        return found;
    }
    if (found == Found::None)
        return found;
    QProcess nft;
    nft.start(m_nft, {QStringLiteral("-f"), QStringLiteral("-")});
    if (!nft.waitForStarted()) {
        qWarning().noquote() << "VeyraVPN helper: cannot run" << m_nft << "to remove its packet filter:" << nft.errorString();
        return found;
    }
    nft.write(_dropTable());
    nft.closeWriteChannel();
    if (!nft.waitForFinished(int(std::chrono::milliseconds(kNftLimit).count())) || nft.exitCode() != 0) {
        qWarning().noquote() << "VeyraVPN helper: removing its packet filter failed:" << nft.readAllStandardError().trimmed();
        return found;
    }
    return Found::None;
}

QCoro::Task<bool> PacketFilter::_run(QByteArray ruleset, const char *what)
{
    QProcess *nft = new QProcess;
    nft->setProgram(m_nft);
    nft->setArguments({QStringLiteral("-f"), QStringLiteral("-")});
    if (!co_await startProcess(nft)) {
        qWarning().noquote() << "VeyraVPN helper: cannot run" << m_nft << "to" << what << "its packet filter:" << nft->errorString();
        nft->deleteLater();
        co_return false;
    }
    nft->write(ruleset);
    nft->closeWriteChannel();
    const bool finished = co_await waitForProcessExit(nft, kNftLimit);
    const bool ok = finished && nft->exitStatus() == QProcess::NormalExit && nft->exitCode() == 0;
    if (!ok)
        qWarning().noquote() << "VeyraVPN helper: nft could not" << what << "its packet filter:" << nft->readAllStandardError().trimmed();
    releaseProcess(nft);
    co_return ok;
}
