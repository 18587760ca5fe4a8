#include "helper/packet_filter.h"

#include "platform/process_runner.h"

#include <QDebug>
#include <QProcess>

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
    QString text = QString::fromUtf8(_dropTable());
    text += QStringLiteral("table inet %1 {\n    chain output {\n        type filter hook output priority filter; policy accept;\n")
                .arg(kTable);
    text += QStringLiteral("        oifname \"lo\" accept\n");
    // Neighbour discovery, router advertisements and the like stay on the link.
    text += QStringLiteral("        ip6 daddr { fe80::/10, ff02::/16 } accept\n");
    for (const QHostAddress &node : policy.nodeAddresses) {
        const bool v6 = node.protocol() == QAbstractSocket::IPv6Protocol;
        text += QStringLiteral("        %1 daddr %2 tcp dport %3 accept\n")
                    .arg(v6 ? QStringLiteral("ip6") : QStringLiteral("ip"), node.toString())
                    .arg(policy.nodePort);
    }
    if (policy.killSwitch) {
        text += QStringLiteral("        oifname \"%1\" accept\n").arg(policy.tunnelDevice);
        // The physical link's lease must be renewed while the block holds.
        text += QStringLiteral("        udp sport 68 udp dport 67 accept\n");
        text += QStringLiteral("        drop\n");
    } else {
        // Dropped on the way out, a packet fails its sender at once (EPERM):
        // programs fall back to IPv4 without waiting.
        text += QStringLiteral("        meta nfproto ipv6 drop\n");
    }
    text += QStringLiteral("    }\n}\n");
    return text.toUtf8();
}

QCoro::Task<bool> PacketFilter::apply(Policy policy)
{
    return _run(rules(policy), "set up");
}

QCoro::Task<bool> PacketFilter::clear()
{
    return _run(_dropTable(), "remove");
}

bool PacketFilter::clearNow()
{
    QProcess nft;
    nft.start(m_nft, {QStringLiteral("-f"), QStringLiteral("-")});
    if (!nft.waitForStarted()) {
        qWarning().noquote() << "VeyraVPN helper: cannot run" << m_nft << "to remove its packet filter:" << nft.errorString();
        return false;
    }
    nft.write(_dropTable());
    nft.closeWriteChannel();
    if (!nft.waitForFinished(int(std::chrono::milliseconds(kNftLimit).count())) || nft.exitCode() != 0) {
        qWarning().noquote() << "VeyraVPN helper: removing its packet filter failed:" << nft.readAllStandardError().trimmed();
        return false;
    }
    return true;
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
