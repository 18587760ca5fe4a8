// The latency probe while a tunnel is up, in network namespaces of the test's
// own: a node host behind a veth pair, reached by a default route, and a TUN
// device nobody reads that takes 0.0.0.0/1 and 128.0.0.0/1, the routes a
// connected core adds. Whatever enters that device is lost.
#include "test_requirements.h"
#include "services/core_config_builder.h"
#include "services/latency_probe.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "netns_fixture.h"
#include "run_sync.h"

#include <memory>

using namespace std::chrono_literals;
using NetnsFixture::ip;

namespace {

const QHostAddress kNode(QStringLiteral("198.18.0.10")); // benchmark range, never a real host

// A TUN device with the tunnel's two routes; deleted with the object.
class Tunnel
{
public:
    explicit Tunnel(QString device) : m_device(std::move(device))
    {
        m_ok = ip(QStringLiteral("tuntap add dev %1 mode tun").arg(m_device)) && ip(QStringLiteral("link set %1 up").arg(m_device))
            && ip(QStringLiteral("route add 0.0.0.0/1 dev %1").arg(m_device)) && ip(QStringLiteral("route add 128.0.0.0/1 dev %1").arg(m_device));
    }
    ~Tunnel() { ip(QStringLiteral("link del %1").arg(m_device)); }
    bool ok() const { return m_ok; }

private:
    QString m_device;
    bool m_ok = false;
};

} // namespace

class TestLatencyProbeTunnel : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetnsFixture::Peer> m_nodeHost;
    QTcpServer m_listener; // opened inside the node host's namespace
    int m_accepted = 0;

private Q_SLOTS:
    void initTestCase()
    {
        VEYRA_REQUIRE(::geteuid() == 0, "root, for network namespaces");
        VEYRA_REQUIRE(NetnsFixture::inOwnNetworkNamespace(), "a network namespace of its own (CTest starts the test with unshare -n)");
        QVERIFY(ip(QStringLiteral("link set lo up")));
        m_nodeHost = std::make_unique<NetnsFixture::Peer>(QStringLiteral("veyra-probe-node-%1").arg(::getpid()), QStringLiteral("veyra-up0"),
                                                          QStringLiteral("10.200.0.1/24"), QStringLiteral("10.200.0.2/24"));
        QVERIFY(m_nodeHost->ok());
        // The node's address is not on the link: only the default route leads there.
        QVERIFY(m_nodeHost->inside(QStringLiteral("addr add %1/32 dev lo").arg(kNode.toString())));
        QVERIFY(ip(QStringLiteral("route add default via 10.200.0.2 dev veyra-up0")));
        QVERIFY(m_nodeHost->within([this] { return m_listener.listen(kNode, 0); }));
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
                ++m_accepted;
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    void cleanupTestCase() { m_nodeHost.reset(); }

    void probesMeasureThePathOutsideTheTunnel_data()
    {
        QTest::addColumn<QString>("tunnelDevice");
        QTest::addColumn<bool>("reached");
        QTest::newRow("no tunnel: the plain route") << QString() << true;
        // Proves the fixture: a device the probe does not know leaves it
        // unbound, and the attempt vanishes in the device.
        QTest::newRow("another device takes the routes: lost in it") << QStringLiteral("decoy0") << false;
        QTest::newRow("the tunnel is up: bound to the physical interface") << CoreConfigBuilder::kTunnelDevice << true;
    }

    void probesMeasureThePathOutsideTheTunnel()
    {
        QFETCH(QString, tunnelDevice);
        QFETCH(bool, reached);
        std::unique_ptr<Tunnel> tunnel;
        if (!tunnelDevice.isEmpty()) {
            tunnel = std::make_unique<Tunnel>(tunnelDevice);
            QVERIFY(tunnel->ok());
        }
        const int acceptedBefore = m_accepted;
        const std::optional<int> ms = runSync(LatencyProbe(800ms).probe(kNode.toString(), m_listener.serverPort()));
        QCOMPARE(ms.has_value(), reached);
        if (reached)
            QVERIFY(QTest::qWaitFor([&] { return m_accepted > acceptedBefore; }, 2000));
        else
            QCOMPARE(m_accepted, acceptedBefore);
    }
};

QTEST_GUILESS_MAIN(TestLatencyProbeTunnel)
#include "tst_latency_probe_tunnel.moc"
