#pragma once

// Network namespaces for tests that need devices, routes or firewall rules.
// The test itself runs in a namespace of its own (CTest starts it through
// `unshare -n`); peers live in further namespaces made here with `ip netns`,
// joined to the test's by a veth pair. Nothing touches the machine's network.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace NetnsFixture {

// Runs `ip` (or another tool) and returns its merged output; `ok` tells
// whether it exited with 0.
inline QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAll());
}

inline bool ip(const QString &arguments)
{
    bool ok = false;
    const QString output = run(QStringLiteral("ip"), arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts), &ok);
    if (!ok)
        qWarning().noquote() << "ip" << arguments << "failed:" << output;
    return ok;
}

// Whether this process sits in a network namespace other than its parent's.
inline bool inOwnNetworkNamespace()
{
    struct stat own {}, parent {};
    const QByteArray parentNamespace = QStringLiteral("/proc/%1/ns/net").arg(::getppid()).toLocal8Bit();
    return ::stat("/proc/self/ns/net", &own) == 0 && ::stat(parentNamespace.constData(), &parent) == 0 && own.st_ino != parent.st_ino;
}

// A peer host: a named namespace joined to ours by a veth pair, ours called
// `localDevice` with `localAddress`, the peer's `peerAddress` (both CIDR).
// Removed with the object.
class Peer
{
public:
    Peer(QString name, QString localDevice, const QString &localAddress, const QString &peerAddress)
        : m_name(std::move(name)), m_localDevice(std::move(localDevice))
    {
        run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), m_name}); // a leftover of a killed run, if any
        m_ok = ip(QStringLiteral("netns add %1").arg(m_name))
            && ip(QStringLiteral("link add %1 type veth peer name peer0 netns %2").arg(m_localDevice, m_name))
            && ip(QStringLiteral("addr add %1 dev %2").arg(localAddress, m_localDevice))
            && ip(QStringLiteral("link set %1 up").arg(m_localDevice)) && inside(QStringLiteral("link set lo up"))
            && inside(QStringLiteral("addr add %1 dev peer0").arg(peerAddress)) && inside(QStringLiteral("link set peer0 up"));
    }
    ~Peer()
    {
        ip(QStringLiteral("link del %1").arg(m_localDevice));
        ip(QStringLiteral("netns del %1").arg(m_name));
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    bool ok() const { return m_ok; }
    const QString &name() const { return m_name; }

    // `ip` inside the peer.
    bool inside(const QString &arguments) const { return ip(QStringLiteral("-n %1 %2").arg(m_name, arguments)); }

    // Runs `make` with this thread in the peer's namespace, so sockets it
    // opens (a listener, say) belong to the peer; the thread returns after.
    bool within(const std::function<bool()> &make) const
    {
        const int own = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int peer = ::open(QStringLiteral("/run/netns/%1").arg(m_name).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        bool made = false;
        if (own >= 0 && peer >= 0 && ::setns(peer, CLONE_NEWNET) == 0) {
            made = make();
            if (::setns(own, CLONE_NEWNET) != 0)
                qFatal("cannot return to the test's network namespace");
        }
        if (own >= 0)
            ::close(own);
        if (peer >= 0)
            ::close(peer);
        return made;
    }

private:
    QString m_name;
    QString m_localDevice;
    bool m_ok = false;
};

} // namespace NetnsFixture
