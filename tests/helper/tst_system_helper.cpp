// The system helper against the stand-in core, which creates a real TUN
// device: run by CTest inside a network namespace of its own (unshare -n), so
// the device and its routes never touch the machine's network. Clients of
// other users are forked children that drop to that user before connecting.
#include "models/server_node.h"
#include "platform/posix/helper_proxy_controller.h"
#include "platform/tun_privilege.h"
#include "services/core_config_builder.h"
#include "services/helper_protocol.h"

#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "netns_fixture.h"
#include "run_sync.h"

#include <grp.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// Whether a TCP connection to `address` stands within a second. Under the
// filter the kernel fails it at once (EPERM); a listener's backlog accepts
// it otherwise, without our event loop.
bool tcpReaches(const QHostAddress &address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    const bool reached = socket.waitForConnected(1000);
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
    bool reachable() const { return tcpReaches(listener.serverAddress(), listener.serverPort()); }
};

// A stand-in for systemd-resolved's manager object on a private bus: records
// each call as "Method ifindex arguments…" and answers it.
class ResolvedStandIn : public QDBusVirtualObject
{
public:
    QStringList calls;

    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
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
    QString socketPath() const { return m_dir.filePath(QStringLiteral("helper.sock")); }
    QString workDirectory() const { return m_dir.filePath(QStringLiteral("run")); }

    // The helper talks to systemd-resolved on the bus at `systemBus`; by
    // default on none, so no test ever reaches the machine's resolver.
    void startHelper(const QString &coreMode = QString(), const QString &systemBus = QString())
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
        m_helper.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // "nogroup" may connect (nobody's group); daemon may not.
        m_helper.start(QStringLiteral(VEYRA_HELPER_EXECUTABLE),
                       {QStringLiteral("--socket"), socketPath(), QStringLiteral("--app-dir"), QStringLiteral(VEYRA_CORE_SIM_DIR "/.."),
                        QStringLiteral("--work-dir"), workDirectory(), QStringLiteral("--group"), QStringLiteral("nogroup"),
                        QStringLiteral("--group-only")});
        QVERIFY(m_helper.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(socketPath()) && clock.elapsed() < 10000)
            QTest::qWait(20);
        QVERIFY(QFileInfo::exists(socketPath()));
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
        bool found = false;
        const QString pid = NetnsFixture::run(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(m_helper.processId())}, &found).trimmed();
        return found && ::kill(pid.split(QLatin1Char('\n')).first().toInt(), SIGKILL) == 0 && deviceGoneWithin(std::chrono::seconds(5));
    }

    bool connectTo(QLocalSocket &socket) const
    {
        socket.connectToServer(socketPath());
        return socket.waitForConnected(5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("The helper's tests need root (CI runs as root).");
        if (!inOwnNetworkNamespace())
            QSKIP("Runs only in a network namespace of its own (CTest starts it with unshare -n).");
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
        QTest::newRow("extra field") << with("routing", Json::object());
        QTest::newRow("missing user") << without("userId");
        QTest::newRow("missing path") << without("xhttpPath");
        QTest::newRow("flow on xhttp") << with("flow", "xtls-rprx-vision");
        QTest::newRow("user not a uuid") << with("userId", "x\", \"inbounds\": [");
        QTest::newRow("host with a space") << with("address", "a b.example");
        QTest::newRow("port zero") << with("port", 0);
        QTest::newRow("port too large") << with("port", 70000);
        QTest::newRow("port as text") << with("port", "443");
        QTest::newRow("short key") << with("publicKey", "abc");
        QTest::newRow("odd short id") << with("shortId", "abc");
        QTest::newRow("unknown fingerprint") << with("fingerprint", "curl");
        QTest::newRow("path without slash") << with("xhttpPath", "x");
        QTest::newRow("path with a quote") << with("xhttpPath", "/x\"y");
        QTest::newRow("path too long") << with("xhttpPath", "/" + std::string(300, 'a'));
        QTest::newRow("unknown network") << with("network", "ws");
        QTest::newRow("fields not an object") << startLine(Json::array());
        QTest::newRow("extra member of the request")
            << HelperProtocol::encode(Json{{"id", 1}, {"op", "start"}, {"fields", goodFields()}, {"config", "{}"}});
        QTest::newRow("not json") << QByteArray("{\"id\":1,\"op\":\"start\"\n");
    }

    void malformedRequestsStartNothing()
    {
        QFETCH(QByteArray, line);
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        const Json answer = ask(socket, line);
        QVERIFY2(answer.contains("error"), answer.dump().c_str());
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

    void aKilledClientTakesItsTunnelWithIt()
    {
        const ForkedClient client = forkClient(0, 0, socketPath(), startLine(goodFields()), true);
        const QList<QByteArray> answers = client.readLines(1);
        QCOMPARE(answers.size(), 1);
        QVERIFY2(parsed(answers.first())["status"]["running"] == true, answers.first().constData());
        QVERIFY(deviceExists());
        client.kill();
        QVERIFY(deviceGoneWithin(std::chrono::seconds(3)));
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

    void aGroupMemberMayConnect()
    {
        const ForkedClient client = forkClient(kNobodyUid, kNogroupGid, socketPath(), startLine(goodFields()), true);
        const QList<QByteArray> answers = client.readLines(1);
        QCOMPARE(answers.size(), 1);
        QVERIFY2(parsed(answers.first())["status"]["running"] == true, answers.first().constData());
        client.kill();
        QVERIFY(deviceGoneWithin(std::chrono::seconds(3)));
    }

    void stoppingTheHelperEndsTheTunnel()
    {
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        stopHelper();
        QVERIFY(deviceGoneWithin(std::chrono::seconds(3)));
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

    // Without CAP_NET_ADMIN the stand-in meets the kernel's own refusal, which
    // the client recognises as a TUN permission failure.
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
        QVERIFY(host.reachable());
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        QVERIFY(filterTableExists());
        QVERIFY(!host.reachable());
        // IPv4 beside the tunnel is not this filter's business without the kill switch.
        ListeningPeer v4(QStringLiteral("v4"), 204, false);
        QVERIFY(v4.ok());
        QVERIFY(v4.reachable());
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
        QVERIFY(!filterTableExists());
        QVERIFY(host.reachable());
    }

    // A helper that crashed leaves its table behind; the next one removes it
    // before it takes requests.
    void aRestartedHelperRemovesALeftoverFilter()
    {
        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        QVERIFY(ask(socket, startLine(goodFields()))["status"]["running"] == true);
        QVERIFY(filterTableExists());
        m_helper.kill();
        m_helper.waitForFinished();
        QVERIFY(deviceGoneWithin(std::chrono::seconds(5)));
        QVERIFY(filterTableExists());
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
    // connection leave; a core that dies keeps the block until the stop.
    void theKillSwitchHoldsUntilTheStop()
    {
        ListeningPeer host(QStringLiteral("ks"), 205, false);
        QVERIFY(host.ok());
        QVERIFY(host.reachable());
        ListeningPeer node(QStringLiteral("node"), 206, false);
        QVERIFY(node.ok());
        Json fields = goodFields();
        fields["address"] = node.listener.serverAddress().toString().toStdString();
        fields["port"] = node.listener.serverPort();

        QLocalSocket socket;
        QVERIFY(connectTo(socket));
        Json start{{"id", 1}, {"op", "start"}, {"fields", fields}, {"killSwitch", true}};
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        QVERIFY(!host.reachable());
        QVERIFY(node.reachable()); // the core's connection to its node
        QVERIFY(killCore());
        // The helper has seen the exit once it tells the client.
        QVERIFY(QTest::qWaitFor([&] { return socket.canReadLine(); }, 5000));
        QVERIFY(!host.reachable());
        QVERIFY(filterTableExists());
        QVERIFY(ask(socket, stopLine())["status"]["running"] == false);
        QVERIFY(host.reachable());
        QVERIFY(!filterTableExists());

        // Off (the default), nothing beside IPv6 is held back, not even after a crash.
        start["killSwitch"] = false;
        QVERIFY(ask(socket, HelperProtocol::encode(start))["status"]["running"] == true);
        QVERIFY(host.reachable());
        QVERIFY(killCore());
        QVERIFY(QTest::qWaitFor([] { return !filterTableExists(); }, 3000));
        QVERIFY(host.reachable());
    }
};

QTEST_GUILESS_MAIN(TestSystemHelper)
#include "tst_system_helper.moc"
