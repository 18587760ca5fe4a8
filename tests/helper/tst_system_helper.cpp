// The system helper against the stand-in core, which creates a real TUN
// device: run by CTest inside a network namespace of its own (unshare -n), so
// the device and its routes never touch the machine's network. Clients of
// other users are forked children that drop to that user before connecting.
#include "test_requirements.h"
#include "models/server_node.h"
#include "platform/posix/helper_proxy_controller.h"
#include "platform/tun_privilege.h"
#include "services/core_config_builder.h"
#include "services/helper_protocol.h"

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "netns_fixture.h"
#include "run_sync.h"

#include <grp.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using Json = nlohmann::ordered_json;

namespace {

constexpr uid_t kDaemonUid = 1; // not in the helper's group in these tests
constexpr gid_t kDaemonGid = 1;
constexpr uid_t kNobodyUid = 65534; // in "nogroup", the group these tests allow
constexpr gid_t kNogroupGid = 65534;

const char *const kQuirkyRecord =
    R"({"id":1,"name":"新加坡 01","host":"sg-1.example.net","server_port":443,"type":"vless",
        "network":"splithttp","uuid":"not-this-one",
        "tls_settings":{"publicKey":"0YuRiu3kOvLt73Fg57_cE-Ze5mWHe1l2iHtEZbIXGko",
                        "short_id":"071b02f4a31b8e43","server_name":"www.example.com"},
        "network_settings":{"path":" /节点/x "}})";
const QString kUser = QStringLiteral("e1033c59-a4f1-46fe-ae73-83f86ccd460b");

ServerNode quirkyNode()
{
    return ServerNode::fromJson(Json::parse(kQuirkyRecord));
}

Json goodFields()
{
    return CoreConfigBuilder::resolve(quirkyNode(), QStringLiteral("全局代理"), kUser).toJson();
}

QByteArray startLine(const Json &fields, qint64 id = 1)
{
    return HelperProtocol::encode(Json{{"id", id}, {"op", "start"}, {"fields", fields}});
}

// CTest starts the test through `unshare -n`, which leaves this process in a
// network namespace other than its parent's.
bool inOwnNetworkNamespace()
{
    struct stat own {}, parent {};
    const QByteArray parentNamespace = QStringLiteral("/proc/%1/ns/net").arg(::getppid()).toLocal8Bit();
    return ::stat("/proc/self/ns/net", &own) == 0 && ::stat(parentNamespace.constData(), &parent) == 0 && own.st_ino != parent.st_ino;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAll());
}

// Asked of this namespace (sysfs may show another one's devices).
bool deviceExists()
{
    return ::if_nametoindex("orlivo0") != 0;
}

// Waits up to `limit` for the device to be gone.
bool deviceGoneWithin(std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (deviceExists()) {
        if (clock.elapsed() > limit.count())
            return false;
        QTest::qWait(25);
    }
    return true;
}

// A client in a child process, as `uid`, that sends `requests` and passes
// each answer line back through a pipe; with `stay` it then waits to be killed.
struct ForkedClient
{
    pid_t pid = -1;
    int answers = -1;

    QList<QByteArray> readLines(int count, int timeoutMs = 15000) const
    {
        QList<QByteArray> lines;
        QByteArray buffer;
        QElapsedTimer clock;
        clock.start();
        while (lines.size() < count && clock.elapsed() < timeoutMs) {
            pollfd ready {answers, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::read(answers, chunk, sizeof chunk);
            if (got <= 0)
                break;
            buffer.append(chunk, got);
            qsizetype end;
            while ((end = buffer.indexOf('\n')) >= 0) {
                lines << buffer.left(end);
                buffer.remove(0, end + 1);
            }
        }
        return lines;
    }

    void kill() const
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(answers);
    }

    void reap() const
    {
        ::waitpid(pid, nullptr, 0);
        ::close(answers);
    }
};

ForkedClient forkClient(uid_t uid, gid_t gid, const QString &socketPath, const QByteArray &requests, bool stay)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        qFatal("pipe failed");
    const QByteArray path = QFile::encodeName(socketPath);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Async-signal-safe calls only: the parent has threads.
        ::close(pipeEnds[0]);
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(2);
        // Never outlives a test that failed (set after the change of user, which clears it).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(3);
        if (::write(fd, requests.constData(), requests.size()) != requests.size())
            ::_exit(4);
        int expected = requests.count('\n');
        char chunk[4096];
        while (expected > 0) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got <= 0)
                ::_exit(5);
            for (ssize_t i = 0; i < got; ++i)
                expected -= chunk[i] == '\n';
            if (::write(pipeEnds[1], chunk, got) != got)
                ::_exit(6);
        }
        while (stay)
            ::pause();
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    return ForkedClient{pid, pipeEnds[0]};
}

// An outsider (daemon) in a child process that either opens connections
// without end and holds them, or sends `status` lines on one connection
// without ever reading; it reports how many connections it opened or bytes
// it wrote, then waits to be killed.
ForkedClient forkFlood(const QString &socketPath, bool statusWithoutReading)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        qFatal("pipe failed");
    const QByteArray path = QFile::encodeName(socketPath);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        rlimit files {};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kDaemonGid, kDaemonGid, kDaemonGid) != 0 || ::setresuid(kDaemonUid, kDaemonUid, kDaemonUid) != 0)
            ::_exit(2);
        // Never outlives a test that failed (set after the change of user, which clears it).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
        long long count = 0;
        if (!statusWithoutReading) {
            for (; count < 3000; ++count) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                    break;
            }
        } else {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
                ::_exit(3);
            static const char line[] = "{\"id\":1,\"op\":\"status\"}\n";
            // Until the helper takes nothing more for a second (or 32 MiB).
            while (count < 32ll * 1024 * 1024) {
                const ssize_t sent = ::write(fd, line, sizeof line - 1);
                if (sent > 0) {
                    count += sent;
                    continue;
                }
                pollfd writable {fd, POLLOUT, 0};
                if (::poll(&writable, 1, 1000) <= 0)
                    break;
            }
        }
        char report[32];
        const int length = std::snprintf(report, sizeof report, "%lld\n", count);
        if (::write(pipeEnds[1], report, size_t(length)) != length)
            ::_exit(4);
        while (true)
            ::pause();
    }
    ::close(pipeEnds[1]);
    return ForkedClient{pid, pipeEnds[0]};
}

// Whether a TCP connection from `uid` to `address` stands within a second.
bool tcpReachesAs(uid_t uid, gid_t gid, const QHostAddress &address, quint16 port)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        sockaddr_storage storage {};
        socklen_t length = 0;
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            v4->sin_addr.s_addr = htonl(address.toIPv4Address());
            length = sizeof *v4;
        } else {
            auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(port);
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            std::memcpy(&v6->sin6_addr, bytes.c, 16);
            length = sizeof *v6;
        }
        const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&storage), length) == 0)
            ::_exit(0);
        if (errno != EINPROGRESS)
            ::_exit(1);
        pollfd done {fd, POLLOUT, 0};
        int error = 1;
        socklen_t size = sizeof error;
        if (::poll(&done, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            ::_exit(0);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether `uid` may send a UDP datagram from `sourcePort` to `address`:
// a packet the filter drops on its way out fails its sender at once.
bool udpSendsAs(uid_t uid, gid_t gid, quint16 sourcePort, const QHostAddress &address, quint16 port)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0))
            ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in source {};
        source.sin_family = AF_INET;
        source.sin_port = htons(sourcePort);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0)
            ::_exit(3);
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(address.toIPv4Address());
        ::_exit(::sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr *>(&target), sizeof target) == 1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Json parsed(const QByteArray &line)
{
    return Json::parse(line.toStdString(), nullptr, false);
}

// The helper's own nftables table.
bool filterTableExists()
{
    bool listed = false;
    NetnsFixture::run(QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("veyravpn")}, &listed);
    return listed;
}

// Whether a TCP connection to `address` stands within `limitMs`. Under the
// filter the kernel fails it at once (EPERM) or drops it (forwarding); a
// listener's backlog accepts it otherwise, without our event loop. Where a
// connection is expected to stand, the tests give it kReachMs: a new veth
// pair's first connection waits for the link and neighbour discovery, which
// took over a second on a loaded machine under the sanitizers.
constexpr int kReachMs = 5000;
bool tcpReaches(const QHostAddress &address, quint16 port, int limitMs = 1000)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    const bool reached = socket.waitForConnected(limitMs);
    socket.abort();
    return reached;
}

// A host in a namespace of its own with a TCP listener at `address`.
struct ListeningPeer
{
    std::unique_ptr<NetnsFixture::Peer> peer;
    QTcpServer listener;

    ListeningPeer(const QString &tag, int subnet, bool ipv6)
    {
        peer = std::make_unique<NetnsFixture::Peer>(QStringLiteral("veyra-%1-%2").arg(tag).arg(::getpid()), QStringLiteral("veyra-%1").arg(tag),
                                                    QStringLiteral("10.%1.0.1/24").arg(subnet), QStringLiteral("10.%1.0.2/24").arg(subnet));
        if (ipv6) {
            // No duplicate detection: the addresses work at once.
            NetnsFixture::ip(QStringLiteral("addr add fd00:%1::1/64 dev veyra-%2 nodad").arg(subnet).arg(tag));
            peer->inside(QStringLiteral("addr add fd00:%1::2/64 dev peer0 nodad").arg(subnet));
        }
        peer->within([&] { return listener.listen(address(subnet, ipv6), 0); });
    }

    static QHostAddress address(int subnet, bool ipv6)
    {
        return QHostAddress(ipv6 ? QStringLiteral("fd00:%1::2").arg(subnet) : QStringLiteral("10.%1.0.2").arg(subnet));
    }
    bool ok() const { return peer->ok() && listener.isListening(); }
    bool reachable(int limitMs = 1000) const { return tcpReaches(listener.serverAddress(), listener.serverPort(), limitMs); }
};

// resolved's a(iay): a DNS server's family and address bytes.
struct DnsServer
{
    int family = AF_INET;
    QByteArray address;
};

QDBusArgument &operator<<(QDBusArgument &out, const DnsServer &server)
{
    out.beginStructure();
    out << server.family << server.address;
    out.endStructure();
    return out;
}

const QDBusArgument &operator>>(const QDBusArgument &in, DnsServer &server)
{
    in.beginStructure();
    in >> server.family >> server.address;
    in.endStructure();
    return in;
}

} // namespace

Q_DECLARE_METATYPE(DnsServer)

namespace {

// A stand-in for systemd-resolved's manager object on a private bus: records
// each call as "Method ifindex arguments…" and answers it. A link's DNS
// property (register with SubPath) lists a server while the link has
// settings: set through SetLinkDNS or `configured`, dropped by RevertLink.
class ResolvedStandIn : public QDBusVirtualObject
{
public:
    QStringList calls;
    QSet<int> configured;

    ResolvedStandIn()
    {
        qDBusRegisterMetaType<DnsServer>();
        qDBusRegisterMetaType<QList<DnsServer>>();
    }

    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        static const QString linkPath = QStringLiteral("/org/freedesktop/resolve1/link/");
        if (message.member() == QLatin1String("GetLink")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(linkPath + message.arguments().value(0).toString()))));
            return true;
        }
        if (message.member() == QLatin1String("Get") && message.path().startsWith(linkPath)) {
            QList<DnsServer> servers;
            if (configured.contains(message.path().mid(linkPath.size()).toInt()))
                servers.append(DnsServer{AF_INET, QByteArray::fromHex("01010101")});
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(servers)))));
            return true;
        }
        const int link = message.arguments().value(0).toInt();
        if (message.member() == QLatin1String("SetLinkDNS"))
            configured.insert(link);
        else if (message.member() == QLatin1String("RevertLink"))
            configured.remove(link);
        QStringList call{message.member()};
        for (const QVariant &argument : message.arguments()) {
            if (!argument.canConvert<QDBusArgument>()) {
                call << argument.toString();
                continue;
            }
            const QDBusArgument array = argument.value<QDBusArgument>();
            array.beginArray();
            while (!array.atEnd()) {
                array.beginStructure();
                if (message.member() == QLatin1String("SetLinkDNS")) {
                    int family = 0;
                    QByteArray bytes;
                    array >> family >> bytes;
                    call << QStringLiteral("%1:%2").arg(family).arg(QString::fromLatin1(bytes.toHex()));
                } else {
                    QString domain;
                    bool routingOnly = false;
                    array >> domain >> routingOnly;
                    call << (routingOnly ? QStringLiteral("~") : QString()) + domain;
                }
                array.endStructure();
            }
            array.endArray();
        }
        calls << call.join(QLatin1Char(' '));
        connection.send(message.createReply());
        return true;
    }
};

} // namespace

class TestSystemHelper : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_helper;
    // Runs the helper through this program (which execs it), when not empty.
    QStringList m_launcher;
    rlim_t m_fileLimit = 512; // the unit's LimitNOFILE
    QString socketPath() const { return m_dir.filePath(QStringLiteral("helper.sock")); }
    QString hostsPath() const { return m_dir.filePath(QStringLiteral("hosts")); }
    // Rewrites the hosts file in place (it is bind-mounted over /etc/hosts).
    void setHosts(const QByteArray &lines) const
    {
        QFile hosts(hostsPath());
        if (hosts.open(QIODevice::WriteOnly | QIODevice::Truncate))
            hosts.write("127.0.0.1 localhost\n192.0.2.1 sg-1.example.net\n" + lines);
    }
    QString workDirectory() const { return m_dir.filePath(QStringLiteral("run")); }

    // The helper talks to systemd-resolved on the bus at `systemBus`; by
    // default on none, so no test ever reaches the machine's resolver.
    // `activated`: as systemd starts it, with the listening socket passed.
    void startHelper(const QString &coreMode = QString(), const QString &systemBus = QString(), const QStringList &extra = {}, bool activated = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORLIVO_CORE_SIM_TUN"), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           systemBus.isEmpty() ? QStringLiteral("unix:path=%1").arg(m_dir.filePath(QStringLiteral("no-bus"))) : systemBus);
        if (!coreMode.isEmpty())
            environment.insert(QStringLiteral("ORLIVO_CORE_SIM_MODE"), coreMode);
        m_helper.setProcessEnvironment(environment);
        m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A killed helper leaves its socket behind: wait for the new one.
        QFile::remove(socketPath());
        // A test that dies takes its helper along.
        // The unit's descriptor limit (LimitNOFILE), so that running out of
        // descriptors is what it would be on a system.
        // Socket activation as systemd does it: a listening socket at
        // descriptor 3, LISTEN_FDS and LISTEN_PID naming the helper.
        int passed = -1;
        if (activated) {
            // Only at descriptor 3 in the helper, as systemd passes it.
            passed = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(socketPath());
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            QVERIFY(::bind(passed, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
            QVERIFY(::chmod(path.constData(), 0666) == 0);
            QVERIFY(::listen(passed, 16) == 0);
        }
        m_helper.setChildProcessModifier([passed, limit = m_fileLimit] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const rlimit files{limit, limit};
            ::setrlimit(RLIMIT_NOFILE, &files);
            if (passed >= 0)
                ::dup2(passed, 3);
        });
        // "nogroup" may connect (nobody's group); daemon may not.
        const QStringList arguments = QStringList{QStringLiteral("--app-dir"), QStringLiteral(VEYRA_CORE_SIM_DIR "/.."),
                                                  QStringLiteral("--work-dir"), workDirectory(), QStringLiteral("--group"), QStringLiteral("nogroup"),
                                                  QStringLiteral("--group-only")}
                                      + extra;
        if (activated)
            m_helper.start(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), QStringLiteral("LISTEN_PID=$$ LISTEN_FDS=1 exec \"$0\" \"$@\""),
                                                             QStringLiteral(VEYRA_HELPER_EXECUTABLE)}
                                                     + arguments);
        else if (!m_launcher.isEmpty())
            m_helper.start(m_launcher.first(), m_launcher.mid(1) + QStringList{QStringLiteral(VEYRA_HELPER_EXECUTABLE), QStringLiteral("--socket"), socketPath()} + arguments);
        else
            m_helper.start(QStringLiteral(VEYRA_HELPER_EXECUTABLE), QStringList{QStringLiteral("--socket"), socketPath()} + arguments);
        QVERIFY(m_helper.waitForStarted());
        if (passed >= 0)
            ::close(passed);
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(socketPath()) && clock.elapsed() < 10000)
            QTest::qWait(20);
        QVERIFY(QFileInfo::exists(socketPath()));
        // The file appears when the helper binds, a moment before it listens
        // (long enough on a loaded machine for a connection to be refused).
        bool listening = false;
        while (!listening && clock.elapsed() < 10000) {
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            listening = probe.waitForConnected(1000);
            if (!listening)
                QTest::qWait(20);
        }
        QVERIFY2(listening, "the helper does not accept connections");
    }

    void stopHelper()
    {
        if (m_helper.state() == QProcess::NotRunning)
            return;
        m_helper.terminate();
        if (!m_helper.waitForFinished(10000)) {
            m_helper.kill();
            m_helper.waitForFinished();
        }
    }

    // A root client in this process: one request, its answer.
    static Json ask(QLocalSocket &socket, const QByteArray &line)
    {
        socket.write(line);
        socket.waitForBytesWritten(5000);
        // Waits with the event loop running: the helper may be waiting for
        // a D-Bus stand-in in this process.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            (void)QTest::qWaitFor([&] { return socket.canReadLine(); }, 15000);
            const Json answer = parsed(socket.readLine().trimmed());
            // Events (a core that ended) come between answers.
            if (!answer.contains("event"))
                return answer;
        }
        return Json();
    }

    static QByteArray stopLine(qint64 id = 2) { return HelperProtocol::encode(Json{{"id", id}, {"op", "stop"}}); }

    // The core the helper runs, killed as a crash would end it.
    bool killCore()
    {
        const qint64 pid = corePid();
        return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0 && deviceGoneWithin(std::chrono::seconds(5));
    }

    // The helper's child that is the core (not nft watching its table).
    qint64 corePid() const
    {
        const QString children = NetnsFixture::run(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(m_helper.processId())});
        for (const QString &child : children.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(child.trimmed()));
            if (command.open(QIODevice::ReadOnly) && !command.readAll().contains("nft"))
                return child.trimmed().toLongLong();
        }
        return 0;
    }

    // Whether the helper has a child (the core) now.
    bool coreRuns() const { return corePid() > 0; }

    // A stand-in for nft that runs the real one and logs each call ("apply
    // <exit>" for a table, "clear <exit>" for its removal); while a file
    // "hold-apply" or "hold-clear" exists, the next such call first logs
    // "held …" and waits until the test writes a line into the fifo "gate".
    QString gatedNft()
    {
        const QString path = m_dir.filePath(QStringLiteral("nft-gated"));
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        script.write(QStringLiteral(R"(#!/bin/sh
dir='%1'
case "$*" in *-f*) ;; *) exec nft "$@" ;; esac
ruleset=$(cat)
case "$ruleset" in *"chain output"*) what=apply ;; *) what=clear ;; esac
if [ -e "$dir/hold-$what" ]; then
    rm -f "$dir/hold-$what"
    echo "held $what" >> "$dir/nft.log"
    read _ < "$dir/gate"
fi
printf '%s\n' "$ruleset" | nft "$@"
status=$?
echo "$what $status" >> "$dir/nft.log"
exit $status
)")
                         .arg(m_dir.path())
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::remove(m_dir.filePath(QStringLiteral("gate")));
        QFile::remove(m_dir.filePath(QStringLiteral("nft.log")));
        ::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("gate"))).constData(), 0600);
        return path;
    }
    QString nftLog() const
    {
        QFile log(m_dir.filePath(QStringLiteral("nft.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    void hold(const char *what) const
    {
        QFile marker(m_dir.filePath(QStringLiteral("hold-%1").arg(QLatin1String(what))));
        marker.open(QIODevice::WriteOnly);
    }
    void openGate() const
    {
        QFile gate(m_dir.filePath(QStringLiteral("gate")));
        if (gate.open(QIODevice::WriteOnly))
            gate.write("go\n");
    }

    bool connectTo(QLocalSocket &socket) const
    {
        socket.connectToServer(socketPath());
        return socket.waitForConnected(5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VEYRA_REQUIRE(::geteuid() == 0, "root (the helper's tests run as root)");
        VEYRA_REQUIRE(inOwnNetworkNamespace(), "network and mount namespaces of its own (CTest starts the test with unshare -n -m)");
        VEYRA_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty(), "nft");
        VEYRA_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty(), "ip");
        VEYRA_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("pgrep")).isEmpty(), "pgrep");
        VEYRA_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(), "dbus-daemon");
        VEYRA_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty(), "setpriv");
        // Host names of the tests' own (item: a node given by name) come from
        // a hosts file of this mount namespace, never the machine's.
        QFile hosts(hostsPath());
        QVERIFY(hosts.open(QIODevice::WriteOnly));
        hosts.write("127.0.0.1 localhost\n");
        hosts.close();
        setHosts({});
        QVERIFY(NetnsFixture::run(QStringLiteral("mount"), {QStringLiteral("--bind"), hostsPath(), QStringLiteral("/etc/hosts")}).isEmpty());
        run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
        QVERIFY(m_dir.isValid());
        // Forked clients of other users reach the socket through this folder.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                         | QFileDevice::ExeOther));
    }

    void init() { startHelper(); }
    void cleanup()
    {
        stopHelper();
        m_launcher.clear();
        m_fileLimit = 512;
        QVERIFY(deviceGoneWithin(std::chrono::seconds(5)));
    }

    void aUserOutsideTheGroupIsRefused()
    {
        const ForkedClient client = forkClient(kDaemonUid, kDaemonGid, socketPath(), startLine(goodFields()), false);
        const QList<QByteArray> answers = client.readLines(1);
        client.reap();
        QCOMPARE(answers.size(), 1);
        const Json answer = parsed(answers.first());
        QCOMPARE(answer["error"]["code"].get<std::string>(), std::string("HELPER_ACCESS_DENIED"));
        // The refusal tells how to get access.
        QVERIFY(QString::fromStdString(answer["error"]["message"].get<std::string>()).contains(QLatin1String("usermod -aG nogroup")));
        QVERIFY(!deviceExists());
    }

    void malformedRequestsStartNothing_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("refusal"); // what the helper's own answer names
        const auto with = [](const char *key, Json value) {
            Json fields = goodFields();
            fields[key] = std::move(value);
            return startLine(fields);
        };
        const auto without = [](const char *key) {
            Json fields = goodFields();
            fields.erase(key);
            return startLine(fields);
        };
        QTest::newRow("extra field") << with("routing", Json::object()) << QStringLiteral("routing");
        QTest::newRow("missing user") << without("userId") << QStringLiteral("userId");
        QTest::newRow("missing path") << without("xhttpPath") << QStringLiteral("xhttpPath");
        QTest::newRow("flow on xhttp") << with("flow", "xtls-rprx-vision") << QStringLiteral("flow");
        QTest::newRow("user not a uuid") << with("userId", "x\", \"inbounds\": [") << QStringLiteral("userId");
        QTest::newRow("host with a space") << with("address", "a b.example") << QStringLiteral("address");
        QTest::newRow("port zero") << with("port", 0) << QStringLiteral("port");
        QTest::newRow("port too large") << with("port", 70000) << QStringLiteral("port");
        QTest::newRow("port as text") << with("port", "443") << QStringLiteral("port");
        QTest::newRow("short key") << with("publicKey", "abc") << QStringLiteral("publicKey");
        QTest::newRow("odd short id") << with("shortId", "abc") << QStringLiteral("shortId");
        QTest::newRow("unknown fingerprint") << with("fingerprint", "curl") << QStringLiteral("fingerprint");
        QTest::newRow("path without slash") << with("xhttpPath", "x") << QStringLiteral("xhttpPath");
        QTest::newRow("path with a quote") << with("xhttpPath", "/x\"y") << QStringLiteral("xhttpPath");
        QTest::newRow("path too long") << with("xhttpPath", "/" + std::string(300, 'a')) << QStringLiteral("xhttpPath");
        QTest::newRow("unknown network") << with("network", "ws") << QStringLiteral("network");
        QTest::newRow("fields not an object") << startLine(Json::array()) << QStringLiteral("refused the node");
        QTest::newRow("extra member of the request")
            << HelperProtocol::encode(Json{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"config", "{}"}})
            << QStringLiteral("start takes id, op, fields and optionally killSwitch");
        QTest::newRow("not json") << QByteArray("{\"id\":1,\"op\":\"start\"\n") << QStringLiteral("an integer id and an op");
    }

    void malformedRequestsStartNothing()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, refusal);
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json answer = ask(socket, line);
        QVERIFY2(answer.contains("error"), answer.dump().c_str());
        // The helper's own check refused it, before any core saw it.
        const ProxyException error = HelperProtocol::errorFromJson(answer["error"]);
        QVERIFY2(error.code() == QLatin1String("CORE_CONFIG_INVALID") || error.code() == QLatin1String("HELPER_REQUEST_INVALID"), qPrintable(error.code()));
        const QString detail = error.detail().value_or(QString());
        QVERIFY2(detail.startsWith(QLatin1String("VeyraVPN system helper refused the node: ")) || error.code() == QLatin1String("HELPER_REQUEST_INVALID"),
                 qPrintable(detail));
        QVERIFY2(detail.contains(refusal), qPrintable(detail));
        QVERIFY(!deviceExists());
        QVERIFY(!QFileInfo::exists(QDir(workDirectory()).filePath(QStringLiteral("config.json"))));
    }

    void aGoodRequestCreatesTheDeviceWithTheClientsConfiguration()
    {
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json started = ask(socket, startLine(goodFields()));
        QVERIFY2(started.contains("status") && started["status"]["running"].get<bool>(), started.dump().c_str());

        QVERIFY(deviceExists());
        const QString address = run(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("addr"),
                                                           QStringLiteral("show"), QStringLiteral("orlivo0")});
        QVERIFY2(address.contains(QLatin1String("10.88.0.1/24")), qPrintable(address));
        const QString routes = run(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("route")});
        QVERIFY2(routes.contains(QLatin1String("0.0.0.0/1 dev orlivo0")), qPrintable(routes));
        QVERIFY2(routes.contains(QLatin1String("128.0.0.0/1 dev orlivo0")), qPrintable(routes));

        // One builder: the helper wrote exactly what the client would.
        QFile written(QDir(workDirectory()).filePath(QStringLiteral("config.json")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), CoreConfigBuilder().build(quirkyNode(), QStringLiteral("全局代理"), kUser));
        written.close();

        const Json stopped = ask(socket, HelperProtocol::encode(Json{{"id", 2}, {"op", "stop"}}));
        QVERIFY2(stopped.contains("status") && !stopped["status"]["running"].get<bool>(), stopped.dump().c_str());
        QVERIFY(deviceGoneWithin(std::chrono::seconds(3)));
    }

    // A client that is killed takes its tunnel along: root's, a group
    // member's, and with the kill switch its block as well.
    void aKilledClientTakesItsTunnelWithIt_data()
    {
        QTest::addColumn<uid_t>("uid");
        QTest::addColumn<gid_t>("gid");
        QTest::addColumn<bool>("killSwitch");
        QTest::newRow("root") << uid_t(0) << gid_t(0) << false;
        QTest::newRow("group member") << kNobodyUid << kNogroupGid << false;
        QTest::newRow("group member, kill switch") << kNobodyUid << kNogroupGid << true;
    }

    void aKilledClientTakesItsTunnelWithIt()
    {
        QFETCH(uid_t, uid);
        QFETCH(gid_t, gid);
        QFETCH(bool, killSwitch);
        const Json start{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"killSwitch", killSwitch}};
        const ForkedClient client = forkClient(uid, gid, socketPath(), HelperProtocol::encode(start), true);
        const QList<QByteArray> answers = client.readLines(1);
        QCOMPARE(answers.size(), 1);
        QVERIFY2(parsed(answers.first())["status"]["running"] == true, answers.first().constData());
        QVERIFY(deviceExists());
        QVERIFY(filterTableExists());
        client.kill();
        QVERIFY(deviceGoneWithin(std::chrono::seconds(3)));
        QTRY_VERIFY(!filterTableExists());
        QVERIFY(!coreRuns());
    }

    // A client that goes away while its start waits for nft gets no tunnel:
    // the start undoes what it did, and nothing runs for nobody.
    void aClientThatLeavesDuringItsStartGetsNoTunnel()
    {
        stopHelper();
        startHelper(QString(), QString(), {QStringLiteral("--nft"), gatedNft()});
        hold("apply");
        const ForkedClient client = forkClient(0, 0, socketPath(), startLine(goodFields()), true);
        QTRY_VERIFY(nftLog().contains(QLatin1String("held apply")));
        client.kill();
        openGate();
        // The undo follows the table that was made after all.
        QTRY_VERIFY2_WITH_TIMEOUT(nftLog().section(QStringLiteral("apply 0"), 1).contains(QLatin1String("clear 0")), qPrintable(nftLog()), 10000);
        QVERIFY(!coreRuns());
        QVERIFY(!deviceExists());
        QVERIFY(!filterTableExists());
        // And the helper serves the next client.
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
    }

    // A client with the kill switch leaves and another one starts at once,
    // while the first one's stop still waits for nft: the old tunnel keeps
    // its owner until its stop is done (the new start is told the helper is
    // busy), and the old stop's removal of the table never lands after the
    // new tunnel's table.
    void aNewTunnelKeepsItsTableWhenTheLastOneEndsMeanwhile()
    {
        stopHelper();
        startHelper(QString(), QString(), {QStringLiteral("--nft"), gatedNft()});
        const Json start{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"killSwitch", true}};
        const ForkedClient leaving = forkClient(kNobodyUid, kNogroupGid, socketPath(), HelperProtocol::encode(start), true);
        const QList<QByteArray> answers = leaving.readLines(1);
        QCOMPARE(answers.size(), 1);
        QVERIFY2(parsed(answers.first())["status"]["running"] == true, answers.first().constData());
        hold("clear");
        leaving.kill();
        QTRY_VERIFY(nftLog().contains(QLatin1String("held clear")));

        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        socket.write(HelperProtocol::encode(start));
        QTRY_VERIFY_WITH_TIMEOUT(socket.canReadLine(), 10000);
        const Json early = parsed(socket.readLine().trimmed());
        QVERIFY2(early.contains("error") && early["error"]["code"] == "HELPER_BUSY", early.dump().c_str());
        openGate();
        QTRY_VERIFY(nftLog().section(QStringLiteral("held clear\n"), 1).contains(QLatin1String("clear 0")));
        QVERIFY(QTest::qWaitFor([&] { return ask(socket, HelperProtocol::encode(start))["status"]["running"] == true; }, 10000));
        // Everything settled: the new table came after the old removal, and stays.
        QCOMPARE(nftLog().section(QStringLiteral("held clear\n"), 1), QStringLiteral("clear 0\napply 0\n"));
        QVERIFY(NetnsFixture::run(QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("veyravpn")})
                    .contains(QLatin1String("oifname \"orlivo0\" accept")));
        QVERIFY(coreRuns());
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
        QVERIFY(!filterTableExists());
    }

    void anotherUsersRequestIsRefusedWhileATunnelRuns()
    {
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);

        const ForkedClient other = forkClient(kNobodyUid, kNogroupGid, socketPath(), startLine(goodFields()), false);
        const QList<QByteArray> answers = other.readLines(1);
        other.reap();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(parsed(answers.first())["error"]["code"].get<std::string>(), std::string("HELPER_BUSY"));
        QVERIFY(deviceExists()); // the first tunnel is untouched
        QVERIFY(ask(socket, HelperProtocol::encode(Json{{"id", 2}, {"op", "status"}}))["status"]["running"] == true);

        // Another user's stop and status see no tunnel and end none; an
        // overlong line only closes its own connection.
        const QByteArray stopAndStatus = HelperProtocol::encode(Json{{"id", 3}, {"op", "stop"}}) + HelperProtocol::encode(Json{{"id", 4}, {"op", "status"}});
        for (const uid_t uid : {kNobodyUid, kDaemonUid}) {
            const ForkedClient stranger = forkClient(uid, uid == kNobodyUid ? kNogroupGid : kDaemonGid, socketPath(), stopAndStatus, false);
            const QList<QByteArray> strangerAnswers = stranger.readLines(2);
            stranger.reap();
            QCOMPARE(strangerAnswers.size(), 2);
            for (const QByteArray &answer : strangerAnswers)
                QVERIFY2(parsed(answer)["status"]["running"] == false, answer.constData());
        }
        const ForkedClient longLine = forkClient(kNobodyUid, kNogroupGid, socketPath(), QByteArray(70 * 1024, 'x') + '\n', false);
        // Closed without an answer: the client's read ends (its exit code 5).
        QCOMPARE(longLine.readLines(1).size(), 0);
        int status = 0;
        const bool ended = QTest::qWaitFor([&] { return ::waitpid(longLine.pid, &status, WNOHANG) == longLine.pid; }, 5000);
        if (!ended)
            longLine.kill();
        else
            ::close(longLine.answers);
        QVERIFY2(ended, "the connection with the overlong line is still open");
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 5);
        QVERIFY(deviceExists());
        QVERIFY(coreRuns());
        QVERIFY(ask(socket, HelperProtocol::encode(Json{{"id", 5}, {"op", "status"}}))["status"]["running"] == true);
    }

    // A report's core facts: the version and the check for whoever may
    // connect, what the core wrote only for the user whose tunnel it ran.
    void theCoreIsDescribedItsOutputOnlyToItsUser()
    {
        const QByteArray describe = HelperProtocol::encode(Json{{"id", 7}, {"op", "describe"}});
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        const CoreReportFacts own = HelperProtocol::factsFromJson(ask(socket, describe)["core"]);
        QVERIFY2(own.version.startsWith(QLatin1String("Orlivo-Core ")), qPrintable(own.version));
        QCOMPARE(own.manifestCheck, QStringLiteral("通过"));
        QVERIFY(!own.recentOutput.isEmpty());

        const ForkedClient member = forkClient(kNobodyUid, kNogroupGid, socketPath(), describe, false);
        const QList<QByteArray> memberAnswers = member.readLines(1);
        member.reap();
        QCOMPARE(memberAnswers.size(), 1);
        const CoreReportFacts other = HelperProtocol::factsFromJson(parsed(memberAnswers.first())["core"]);
        QCOMPARE(other.version, own.version);
        QCOMPARE(other.manifestCheck, own.manifestCheck);
        QVERIFY(other.recentOutput.isEmpty());

        const ForkedClient outsider = forkClient(kDaemonUid, kDaemonGid, socketPath(), describe, false);
        const QList<QByteArray> outsiderAnswers = outsider.readLines(1);
        outsider.reap();
        QCOMPARE(outsiderAnswers.size(), 1);
        QCOMPARE(parsed(outsiderAnswers.first())["error"]["code"].get<std::string>(), std::string("HELPER_ACCESS_DENIED"));

        // The client's controller relays the same facts.
        HelperProxyController controller(socketPath());
        const CoreReportFacts relayed = runSync(controller.describeCore());
        QCOMPARE(relayed.version, own.version);
        QCOMPARE(relayed.manifestCheck, own.manifestCheck);
    }

    // Stopped (SIGTERM), the helper ends the tunnel itself and exits
    // normally: the core's parent-death signal is not what ends it, and even
    // the kill switch's block is gone at once.
    void stoppingTheHelperEndsTheTunnel()
    {
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json start{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"killSwitch", true}};
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        m_helper.terminate();
        QVERIFY(m_helper.waitForFinished(10000));
        QCOMPARE(m_helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_helper.exitCode(), 0);
        QVERIFY(!filterTableExists());
        QVERIFY(!deviceExists());
    }

    // A stop whose end of the core fails (here the helper cannot look for
    // the core's processes: its root, a copy of the machine's, loses /proc)
    // is reported as failed, and the packet filter, kill switch and all,
    // goes all the same.
    void aStopThatFailsStillRemovesTheFilter()
    {
        stopHelper();
        // The helper in a root of its own: every top folder of the machine's
        // bound into a fresh tmpfs, so that /proc can be taken from it later.
        const QString root = m_dir.filePath(QStringLiteral("helper-root"));
        QVERIFY(QDir().mkpath(root));
        const QString script = QStringLiteral(R"sh(root='%1'
mount -t tmpfs veyra-helper-root "$root" || exit 1
for entry in /*; do
    name=${entry#/}
    if [ "$name" = proc ]; then mkdir "$root/proc" || exit 1
    elif [ -L "$entry" ]; then ln -s "$(readlink "$entry")" "$root/$name"
    elif [ -d "$entry" ]; then mkdir "$root/$name" && mount --rbind "$entry" "$root/$name" || exit 1
    fi
done
# Last: no other bound folder (/tmp holds this root) carries it along.
mount -t proc proc "$root/proc" || exit 1
exec chroot "$root" "$@"
)sh").arg(root);
        m_launcher = QStringList{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                 QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh")};
        startHelper();
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json start{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"killSwitch", true}};
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        QVERIFY(filterTableExists());
        QCOMPARE(run(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(m_helper.processId()), QStringLiteral("-m"), QStringLiteral("-r"),
                                                 QStringLiteral("-w"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("umount -l /proc && rmdir /proc")}),
                 QString());
        const Json stopped = ask(socket, stopLine());
        QVERIFY2(stopped.contains("error") && stopped["error"]["code"] == "CORE_STOP_FAILED", stopped.dump().c_str());
        QVERIFY(!filterTableExists());
        QVERIFY(deviceGoneWithin(std::chrono::seconds(5)));
    }

    // Started by systemd, the helper serves on the socket it was passed, and
    // none of its children (the core, nft) inherits that socket.
    void theSocketSystemdPassesStaysWithTheHelper()
    {
        stopHelper();
        startHelper(QString(), QString(), {}, true);
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json start{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"killSwitch", true}};
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        const auto linkOf = [](const QString &path) {
            char target[256];
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
            return length > 0 ? QString::fromLocal8Bit(target, int(length)) : QString();
        };
        const QString listening = linkOf(QStringLiteral("/proc/%1/fd/3").arg(m_helper.processId()));
        QVERIFY2(listening.startsWith(QLatin1String("socket:")), qPrintable(listening));
        const QStringList children = NetnsFixture::run(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(m_helper.processId())})
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(coreRuns());
        QVERIFY2(children.size() >= 2, qPrintable(children.join(QLatin1Char(' ')))); // the core and nft watching the table
        for (const QString &child : children) {
            const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(child.trimmed()));
            for (const QString &descriptor : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
                QVERIFY2(linkOf(descriptors.filePath(descriptor)) != listening, qPrintable(QStringLiteral("child %1 holds it as %2").arg(child, descriptor)));
        }
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
    }

    // The client's side: statuses, codes and texts arrive as the core
    // controller itself makes them.
    void theClientControllerRelaysTheHelper()
    {
        HelperProxyController controller(socketPath());
        const ProxyStatus started = runSync(controller.start(quirkyNode(), QStringLiteral("全局代理"), kUser));
        QVERIFY(started.running && started.startedAt);
        QVERIFY(deviceExists());
        QVERIFY(QTest::qWaitFor([&] { return runSync(controller.status()).downlinkBytes > 0; }, 10000));
        QCOMPARE(runSync(controller.stop()), ProxyStatus());
        QVERIFY(deviceGoneWithin(std::chrono::seconds(3)));

        // The kill switch travels with the start; after a crash the client
        // knows the block holds, and its stop lifts it.
        QVERIFY(controller.killSwitchSupported());
        controller.setKillSwitch(true);
        QVERIFY(runSync(controller.start(quirkyNode(), QStringLiteral("全局代理"), kUser)).running);
        QVERIFY(NetnsFixture::run(QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("veyravpn")})
                    .contains(QLatin1String("oifname \"orlivo0\" accept")));
        QVERIFY(!controller.networkHeld());
        int exitsReported = 0;
        controller.setExitListener([&] { ++exitsReported; });
        QVERIFY(killCore());
        // The helper's word of the exit reaches the client without being asked.
        QVERIFY(QTest::qWaitFor([&] { return exitsReported == 1; }, 5000));
        QVERIFY(!runSync(controller.status()).running);
        QVERIFY(controller.networkHeld());
        QVERIFY(filterTableExists());
        runSync(controller.stop());
        QVERIFY(!controller.networkHeld());
        QVERIFY(!filterTableExists());
        controller.setKillSwitch(false);

        // A node the helper refuses is the builder's kind of failure.
        ServerNode badKey = quirkyNode();
        badKey.raw["tls_settings"]["publicKey"] = "short";
        try {
            runSync(controller.start(badKey, QStringLiteral("全局代理"), kUser));
            QFAIL("the helper accepted a malformed key");
        } catch (const ProxyException &error) {
            QCOMPARE(error.code(), QStringLiteral("CORE_CONFIG_INVALID"));
            QVERIFY2(error.detail().value_or(QString()).contains(QLatin1String("publicKey")), qPrintable(error.displayMessage()));
        }
        QVERIFY(!deviceExists());
    }

    void aCoreThatExitsAtOnceReachesTheUserUnchanged()
    {
        stopHelper();
        startHelper(QStringLiteral("exit1"));
        HelperProxyController controller(socketPath());
        try {
            runSync(controller.start(quirkyNode(), QStringLiteral("全局代理"), kUser));
            QFAIL("a core that exits at once counted as started");
        } catch (const ProxyException &error) {
            QCOMPARE(error.code(), QStringLiteral("CORE_EXITED"));
            QCOMPARE(error.message(), QStringLiteral("Orlivo-Core 启动后立即退出"));
            QVERIFY2(error.detail().value_or(QString()).startsWith(QLatin1String("Core exited with code 1\n[stderr] core-sim: simulated start failure")),
                     qPrintable(error.displayMessage()));
        }
        const ProxyStatus after = runSync(controller.status());
        QVERIFY(!after.running);
    }

    // What this proves of the product is only the client's reading of the
    // failure: the output a core gets without CAP_NET_ADMIN (the kernel's
    // refusal, or a device node that refuses the user) is what
    // TunPrivilege::isDenied takes for a TUN permission failure, so the user
    // is pointed at the helper. That the kernel refuses and how the stand-in
    // reports it are not the product's doing.
    void withoutTheCapabilityTheKernelRefusesTheDevice()
    {
        const QString config = m_dir.filePath(QStringLiteral("nobody-config.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(CoreConfigBuilder(QStringLiteral("127.0.0.1:10187")).build(quirkyNode(), QStringLiteral("全局代理"), kUser).toUtf8());
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

        QProcess core;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORLIVO_CORE_SIM_TUN"), QStringLiteral("1"));
        core.setProcessEnvironment(environment);
        core.setProcessChannelMode(QProcess::MergedChannels);
        core.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                                               QStringLiteral(VEYRA_CORE_SIM_DIR "/orlivo-core"), QStringLiteral("run"), QStringLiteral("-c"), config});
        QVERIFY(core.waitForFinished(10000));
        const QString output = QString::fromUtf8(core.readAll());
        QVERIFY2(core.exitCode() != 0, qPrintable(output));
        // The device node may already refuse the user (mode 0600), else the kernel refuses the device.
        QVERIFY2(output.contains(QLatin1String("Operation not permitted")) || output.contains(QLatin1String("/dev/net/tun: Permission denied")),
                 qPrintable(output));
        QVERIFY(TunPrivilege::isDenied(output));
        QVERIFY(!deviceExists());
    }

    // The tunnel carries IPv4 alone: IPv6 is held back while it runs, and
    // only then.
    void ipv6IsHeldBackWhileConnected()
    {
        ListeningPeer host(QStringLiteral("v6"), 203, true);
        QVERIFY(host.ok());
        QVERIFY(host.reachable(kReachMs));
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        QVERIFY(filterTableExists());
        QVERIFY(!host.reachable());
        // IPv4 beside the tunnel is not this filter's business without the kill switch.
        ListeningPeer v4(QStringLiteral("v4"), 204, false);
        QVERIFY(v4.ok());
        QVERIFY(v4.reachable(kReachMs));
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
        QVERIFY(!filterTableExists());
        QVERIFY(host.reachable(kReachMs));
    }

    // A helper that crashed leaves its table behind; the next one removes it
    // before it takes requests.
    void aRestartedHelperRemovesALeftoverFilter_data()
    {
        QTest::addColumn<bool>("afterStop");
        QTest::newRow("the next helper") << false;
        QTest::newRow("the unit's ExecStopPost") << true;
    }

    void aRestartedHelperRemovesALeftoverFilter()
    {
        QFETCH(bool, afterStop);
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        QVERIFY(filterTableExists());
        m_helper.kill();
        m_helper.waitForFinished();
        QVERIFY(deviceGoneWithin(std::chrono::seconds(5)));
        QVERIFY(filterTableExists());
        if (afterStop)
            QCOMPARE(QProcess::execute(QStringLiteral(VEYRA_HELPER_EXECUTABLE), {QStringLiteral("--clear-leftovers")}), 0);
        else
            startHelper();
        QVERIFY(!filterTableExists());
    }

    // resolved (here a stand-in on a private bus) routes every lookup to the
    // tunnel's link while it runs, and gets the link back at the stop.
    void lookupsGoThroughTheTunnelWhereResolvedRuns()
    {
        const QString busPath = m_dir.filePath(QStringLiteral("system-bus"));
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                                   QStringLiteral("--address=unix:path=%1").arg(busPath)});
        QVERIFY(bus.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(busPath); }, 5000));
        const QString address = QStringLiteral("unix:path=%1").arg(busPath);
        {
            QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("resolved-stand-in"));
            QVERIFY(connection.isConnected());
            ResolvedStandIn resolved;
            QVERIFY(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/resolve1"), &resolved));
            QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.resolve1")));
            stopHelper();
            startHelper(QString(), address);

            QLocalSocket socket;
            QVERIFY(connectTo(socket));
            QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
            const QString link = QString::number(::if_nametoindex("orlivo0"));
            const QStringList connected{QStringLiteral("SetLinkDNS %1 2:01010101 2:08080808").arg(link),
                                        QStringLiteral("SetLinkDomains %1 ~.").arg(link), QStringLiteral("SetLinkDefaultRoute %1 true").arg(link)};
            QCOMPARE(resolved.calls, connected);
            QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
            QCOMPARE(resolved.calls, connected + QStringList{QStringLiteral("RevertLink %1").arg(link)});
            connection.unregisterObject(QStringLiteral("/org/freedesktop/resolve1"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("resolved-stand-in"));
        // Without resolved on the bus nothing is asked, and the tunnel runs all the same.
        stopHelper();
        startHelper(QString(), address);
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        bus.terminate();
        bus.waitForFinished();
    }

    // With the kill switch only loopback, the tunnel and the core's own
    // connection leave (IPv4 and IPv6); a core that dies keeps the block
    // until the stop. A node given by name is looked up before the block is
    // replaced; under a block a failed lookup falls back to what the name
    // had, and with nothing found the start fails and the block holds.
    void theKillSwitchHoldsUntilTheStop_data()
    {
        QTest::addColumn<bool>("byName");
        QTest::newRow("IP literal") << false;
        QTest::newRow("host name") << true;
    }

    void theKillSwitchHoldsUntilTheStop()
    {
        QFETCH(bool, byName);
        ListeningPeer host(QStringLiteral("ks"), 205, false);
        ListeningPeer host6(QStringLiteral("ks6"), 209, true);
        ListeningPeer node(QStringLiteral("node"), 206, false);
        QVERIFY(host.ok() && host6.ok() && node.ok());
        QVERIFY(host.reachable(kReachMs));
        QVERIFY(host6.reachable(kReachMs));
        Json fields = goodFields();
        fields["address"] = byName ? "node.veyra.test" : node.listener.serverAddress().toString().toStdString();
        fields["port"] = node.listener.serverPort();
        setHosts("10.206.0.2 node.veyra.test\n");

        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        Json start{{"id", 1}, {"op", "start"}, {"fields", fields}, {"killSwitch", true}};
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        QVERIFY(!host.reachable());
        QVERIFY(!host6.reachable());
        QVERIFY(node.reachable(kReachMs)); // the core's connection to its node (the core's user: root here)
        QVERIFY(killCore());
        // The helper has seen the exit once it tells the client.
        QVERIFY(QTest::qWaitFor([&] { return socket.canReadLine(); }, 5000));
        QVERIFY(!host.reachable());
        QVERIFY(!host6.reachable());
        QVERIFY(filterTableExists());
        if (byName) {
            // The name no longer resolves (as under the block, with resolved).
            setHosts({});
            QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
            QVERIFY(node.reachable(kReachMs));
            QVERIFY(killCore());
            QVERIFY(QTest::qWaitFor([&] { return socket.canReadLine(); }, 5000));
            Json nowhere = start;
            nowhere["fields"]["address"] = "nowhere.veyra.test";
            const Json refused = ask(socket, HelperProtocol::encode(nowhere));
            QVERIFY2(refused.contains("error"), refused.dump().c_str());
            QCOMPARE(QString::fromStdString(refused["error"]["code"].get<std::string>()), QStringLiteral("HELPER_NODE_UNRESOLVED"));
            QVERIFY2(QString::fromStdString(refused["error"]["message"].get<std::string>()).contains(QLatin1String("nowhere.veyra.test")),
                     refused.dump().c_str());
            QVERIFY(!coreRuns());
            QVERIFY(!host.reachable()); // failing closed
            QVERIFY(filterTableExists());
        }
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
        QVERIFY(host.reachable(kReachMs));
        QVERIFY(host6.reachable(kReachMs));
        QVERIFY(!filterTableExists());

        // Off (the default), nothing beside IPv6 is held back, not even after a crash.
        start["killSwitch"] = false;
        start["fields"]["address"] = node.listener.serverAddress().toString().toStdString();
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        QVERIFY(host.reachable(kReachMs));
        QVERIFY(!host6.reachable());
        QVERIFY(killCore());
        QVERIFY(QTest::qWaitFor([] { return !filterTableExists(); }, 3000));
        QVERIFY(host.reachable(kReachMs));
    }

    // Beside the tunnel only what must leaves: the node only for the core's
    // user, DHCP only for root, answers to connections made to this machine
    // (an SSH session into it), and nothing this machine forwards for others.
    void theKillSwitchLetsOutOnlyWhatMust()
    {
        ListeningPeer node(QStringLiteral("nd"), 210, false);
        ListeningPeer lan(QStringLiteral("lan"), 211, false);
        ListeningPeer far(QStringLiteral("far"), 212, false);
        QVERIFY(node.ok() && lan.ok() && far.ok());
        // This machine routes between "lan" and "far" (its own namespace only).
        QVERIFY(NetnsFixture::run(QStringLiteral("sysctl"), {QStringLiteral("-qw"), QStringLiteral("net.ipv4.ip_forward=1")}).isEmpty());
        QVERIFY(lan.peer->inside(QStringLiteral("route add 10.212.0.0/24 via 10.211.0.1")));
        QVERIFY(far.peer->inside(QStringLiteral("route add 10.211.0.0/24 via 10.212.0.1")));
        const auto forwarded = [&] { return lan.peer->within([&] { return far.reachable(); }); };
        QTcpServer own;
        QVERIFY(own.listen(QHostAddress(QStringLiteral("10.211.0.1")), 0));
        const auto intoThisMachine = [&] { return lan.peer->within([&] { return tcpReaches(own.serverAddress(), own.serverPort()); }); };
        QVERIFY(forwarded());
        QVERIFY(intoThisMachine());
        QVERIFY(tcpReachesAs(kNobodyUid, kNogroupGid, node.listener.serverAddress(), node.listener.serverPort()));
        // Any user may take the DHCP client's port here: its exception holds
        // for root's (and the DHCP clients' users') packets, not for the port.
        QVERIFY(NetnsFixture::run(QStringLiteral("sysctl"), {QStringLiteral("-qw"), QStringLiteral("net.ipv4.ip_unprivileged_port_start=0")}).isEmpty());
        const QHostAddress dhcpServer(QStringLiteral("10.211.0.2"));
        QVERIFY(udpSendsAs(kNobodyUid, kNogroupGid, 68, dhcpServer, 67));

        Json fields = goodFields();
        fields["address"] = node.listener.serverAddress().toString().toStdString();
        fields["port"] = node.listener.serverPort();
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json start{{"id", 1}, {"op", "start"}, {"fields", fields}, {"killSwitch", true}};
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        QVERIFY(node.reachable(kReachMs));
        QVERIFY(!tcpReachesAs(kNobodyUid, kNogroupGid, node.listener.serverAddress(), node.listener.serverPort()));
        QVERIFY(intoThisMachine());
        QVERIFY(!forwarded());
        QVERIFY(udpSendsAs(0, 0, 68, dhcpServer, 67));
        QVERIFY(!udpSendsAs(kNobodyUid, kNogroupGid, 68, dhcpServer, 67));
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
        QVERIFY(forwarded());
        NetnsFixture::run(QStringLiteral("sysctl"), {QStringLiteral("-qw"), QStringLiteral("net.ipv4.ip_unprivileged_port_start=1024")});
    }

    // Link-local addresses take neighbour discovery and DHCPv6, not lookups
    // or connections (mDNS, LLMNR, DNS to a router's link-local address).
    void linkLocalTrafficIsHeldBack()
    {
        ListeningPeer router(QStringLiteral("ll"), 213, true);
        QVERIFY(router.ok());
        QVERIFY(NetnsFixture::ip(QStringLiteral("addr add fe80::213:1/64 dev veyra-ll nodad")));
        QVERIFY(router.peer->inside(QStringLiteral("addr add fe80::213:2/64 dev peer0 nodad")));
        QTcpServer linkLocal;
        QVERIFY(router.peer->within([&] { return linkLocal.listen(QHostAddress(QStringLiteral("fe80::213:2%peer0")), 0); }));
        QHostAddress target(QStringLiteral("fe80::213:2"));
        target.setScopeId(QStringLiteral("veyra-ll"));
        QVERIFY(tcpReaches(target, linkLocal.serverPort(), kReachMs));
        QUdpSocket mdns;
        QVERIFY(mdns.bind(QHostAddress::AnyIPv6, 0));
        QHostAddress group(QStringLiteral("ff02::fb"));
        group.setScopeId(QStringLiteral("veyra-ll"));
        QVERIFY(mdns.writeDatagram("q", group, 5353) == 1);

        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        QVERIFY(!tcpReaches(target, linkLocal.serverPort()));
        QCOMPARE(mdns.writeDatagram("q", group, 5353), qint64(-1));
    }

    // An outsider opening connections without end, or sending status
    // requests without reading the answers, keeps nobody else out.
    void anOutsiderCannotLockOthersOut_data()
    {
        QTest::addColumn<bool>("statusWithoutReading");
        QTest::newRow("connections without end") << false;
        QTest::newRow("status without reading") << true;
    }

    void anOutsiderCannotLockOthersOut()
    {
        QFETCH(bool, statusWithoutReading);
        const ForkedClient flood = forkFlood(socketPath(), statusWithoutReading);
        const QList<QByteArray> report = flood.readLines(1, 60000);
        QCOMPARE(report.size(), 1);
        // The helper stops reading what it cannot answer: the rest stays
        // in the outsider's socket, not in the helper's memory.
        if (statusWithoutReading)
            QVERIFY2(report.first().toLongLong() < 4 * 1024 * 1024, report.first().constData());
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        const ForkedClient member = forkClient(kNobodyUid, kNogroupGid, socketPath(), HelperProtocol::encode(Json{{"id", 1}, {"op", "leftovers"}}), false);
        const QList<QByteArray> answers = member.readLines(1);
        member.reap();
        QCOMPARE(answers.size(), 1);
        QVERIFY2(parsed(answers.first()).contains("leftovers"), answers.first().constData());
        flood.kill();
    }

    // Out of descriptors (here root's connections, which no per-user cap
    // limits, take them all), the helper drops what it cannot take and keeps
    // listening: the socket's path stays and the next client is served.
    void runningOutOfDescriptorsClosesNothing()
    {
        stopHelper();
        m_fileLimit = 40;
        startHelper();
        std::vector<std::unique_ptr<QLocalSocket>> held;
        for (int i = 0; i < 60; ++i) {
            held.push_back(std::make_unique<QLocalSocket>());
            held.back()->connectToServer(socketPath());
            held.back()->waitForConnected(1000);
        }
        // Those it could not take are closed by the helper.
        QTRY_VERIFY(std::any_of(held.begin(), held.end(), [](const auto &socket) { return socket->state() == QLocalSocket::UnconnectedState; }));
        QVERIFY(QFileInfo::exists(socketPath()));
        held.clear();
        // Once the helper has seen those connections close, it has room again.
        const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(m_helper.processId()));
        QTRY_VERIFY(descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size() < 20);
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
    }

    // A connection that holds nothing and asks nothing is closed; the
    // tunnel's own connection stays.
    void anIdleConnectionIsClosedButNotATunnels()
    {
        stopHelper();
        startHelper(QString(), QString(), {QStringLiteral("--idle-limit"), QStringLiteral("300")});
        QLocalSocket owner;
        QVERIFY(connectTo(owner));
        QVERIFY(ask(owner, startLine(goodFields()))["status"]["running"] == true);
        QLocalSocket idle;
        QVERIFY(connectTo(idle));
        QTRY_COMPARE(idle.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(owner.state(), QLocalSocket::ConnectedState);
        QVERIFY(ask(owner, HelperProtocol::encode(Json{{"id", 2}, {"op", "status"}}))["status"]["running"] == true);
    }

    // Killed while the kill switch holds, the helper leaves the block in
    // place (fail closed), and so do the unit's clean-up and the next
    // helper; leftovers report it, repair lifts it, for allowed users only.
    void aKilledHelperKeepsTheKillSwitchUntilRepaired()
    {
        const QByteArray leftovers = HelperProtocol::encode(Json{{"id", 1}, {"op", "leftovers"}});
        const QByteArray repair = HelperProtocol::encode(Json{{"id", 2}, {"op", "repair"}});
        const auto same = [](const Json &got, const Json &expected) {
            if (got != expected)
                qWarning().noquote() << "got" << QString::fromStdString(got.dump()) << "expected" << QString::fromStdString(expected.dump());
            return got == expected;
        };
        const auto askAs = [&](uid_t uid, gid_t gid, const QByteArray &line) {
            const ForkedClient client = forkClient(uid, gid, socketPath(), line, false);
            const QList<QByteArray> answers = client.readLines(1);
            client.reap();
            return answers.isEmpty() ? Json() : parsed(answers.first());
        };
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json start{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"killSwitch", true}};
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        // While a tunnel runs nothing counts as left behind, and nothing is repaired.
        QVERIFY(same(askAs(kNobodyUid, kNogroupGid, leftovers)["leftovers"],
                 Json({{"networkHeld", false}, {"filter", false}, {"dns", false}, {"core", false}})));
        QVERIFY(same(askAs(kNobodyUid, kNogroupGid, repair)["error"]["code"], Json("HELPER_TUNNEL_RUNNING")));
        QVERIFY(filterTableExists());

        m_helper.kill();
        m_helper.waitForFinished();
        QVERIFY(deviceGoneWithin(std::chrono::seconds(5)));
        QCOMPARE(QProcess::execute(QStringLiteral(VEYRA_HELPER_EXECUTABLE), {QStringLiteral("--clear-leftovers")}), 0);
        QVERIFY(filterTableExists());
        startHelper();
        QVERIFY(filterTableExists());
        QVERIFY(!ListeningPeer(QStringLiteral("held"), 214, false).reachable());

        QVERIFY(same(askAs(kNobodyUid, kNogroupGid, leftovers)["leftovers"],
                 Json({{"networkHeld", true}, {"filter", true}, {"dns", false}, {"core", false}})));
        QVERIFY(same(askAs(kDaemonUid, kDaemonGid, repair)["error"]["code"], Json("HELPER_ACCESS_DENIED")));
        QVERIFY(same(askAs(kDaemonUid, kDaemonGid, leftovers)["error"]["code"], Json("HELPER_ACCESS_DENIED")));
        QVERIFY(filterTableExists());
        QVERIFY(same(askAs(kNobodyUid, kNogroupGid, repair)["repair"]["removed"], Json::array({"filter"})));
        QVERIFY(!filterTableExists());
        QVERIFY(same(askAs(kNobodyUid, kNogroupGid, leftovers)["leftovers"],
                 Json({{"networkHeld", false}, {"filter", false}, {"dns", false}, {"core", false}})));
        QVERIFY(same(askAs(kNobodyUid, kNogroupGid, repair)["repair"]["removed"], Json::array()));
    }

    // A core left running (not the helper's child any more: its parent-death
    // signal was lost) and resolved's settings left on its device are left
    // behind: leftovers names them, repair ends the core and reverts the link.
    void aStrayCoreAndItsLookupsAreRepaired()
    {
        const QString busPath = m_dir.filePath(QStringLiteral("repair-bus"));
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                                   QStringLiteral("--address=unix:path=%1").arg(busPath)});
        QVERIFY(bus.waitForStarted());
        QTRY_VERIFY(QFileInfo::exists(busPath));
        const QString address = QStringLiteral("unix:path=%1").arg(busPath);
        {
            QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("resolved-repair"));
            QVERIFY(connection.isConnected());
            ResolvedStandIn resolved;
            QVERIFY(connection.registerVirtualObject(QStringLiteral("/org/freedesktop/resolve1"), &resolved, QDBusConnection::SubPath));
            QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.resolve1")));
            stopHelper();
            startHelper(QString(), address);

            QVERIFY(QDir().mkpath(workDirectory()));
            const QString config = QDir(workDirectory()).filePath(QStringLiteral("config.json"));
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(CoreConfigBuilder(QStringLiteral("127.0.0.1:10189")).build(quirkyNode(), QStringLiteral("全局代理"), kUser).toUtf8());
            file.close();
            QProcess stray;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ORLIVO_CORE_SIM_TUN"), QStringLiteral("1"));
            stray.setProcessEnvironment(environment);
            stray.start(QStringLiteral(VEYRA_CORE_SIM_DIR "/orlivo-core"), {QStringLiteral("run"), QStringLiteral("-c"), config});
            QVERIFY(stray.waitForStarted());
            QTRY_VERIFY(deviceExists());
            const int link = int(::if_nametoindex("orlivo0"));
            resolved.configured.insert(link);

            const QByteArray leftovers = HelperProtocol::encode(Json{{"id", 1}, {"op", "leftovers"}});
            const QByteArray repair = HelperProtocol::encode(Json{{"id", 2}, {"op", "repair"}});
            QLocalSocket socket;
            QVERIFY(connectTo(socket));
            const Json before = ask(socket, leftovers)["leftovers"];
            QCOMPARE(QString::fromStdString(before.dump()), QStringLiteral(R"({"networkHeld":false,"filter":false,"dns":true,"core":true})"));
            const Json removed = ask(socket, repair)["repair"]["removed"];
            QCOMPARE(QString::fromStdString(removed.dump()), QStringLiteral(R"(["dns","core"])"));
            QVERIFY(stray.waitForFinished(5000));
            QVERIFY(resolved.calls.contains(QStringLiteral("RevertLink %1").arg(link)));
            QVERIFY(resolved.configured.isEmpty());
            QVERIFY(deviceGoneWithin(std::chrono::seconds(5)));
            const Json after = ask(socket, leftovers)["leftovers"];
            QCOMPARE(QString::fromStdString(after.dump()), QStringLiteral(R"({"networkHeld":false,"filter":false,"dns":false,"core":false})"));
            stopHelper();
            connection.unregisterObject(QStringLiteral("/org/freedesktop/resolve1"), QDBusConnection::UnregisterTree);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("resolved-repair"));
        bus.terminate();
        bus.waitForFinished();
    }

    // Someone else removing the table (a firewall reloading its rules) while
    // a tunnel runs does not lift it for long: the helper puts it back.
    void aTableRemovedBySomeoneElseIsPutBack_data()
    {
        QTest::addColumn<QStringList>("removal");
        QTest::newRow("delete table") << QStringList{QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("veyravpn")};
        QTest::newRow("flush ruleset") << QStringList{QStringLiteral("flush"), QStringLiteral("ruleset")};
    }

    void aTableRemovedBySomeoneElseIsPutBack()
    {
        QFETCH(QStringList, removal);
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json start{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"killSwitch", true}};
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        bool removed = false;
        NetnsFixture::run(QStringLiteral("nft"), removal, &removed);
        QVERIFY(removed);
        QTRY_VERIFY(NetnsFixture::run(QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("veyravpn")})
                        .contains(QLatin1String("oifname \"orlivo0\" accept")));
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
        QVERIFY(!filterTableExists());
    }
};

QTEST_GUILESS_MAIN(TestSystemHelper)
#include "tst_system_helper.moc"
