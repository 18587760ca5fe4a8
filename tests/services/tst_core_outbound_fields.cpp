// The fields the client sends the system helper: what the helper renders from
// them is the document the client builds itself, for the panel's quirky
// records; the wire form survives only as fields.
#include "models/server_node.h"
#include "services/core_config_builder.h"
#include "services/core_outbound_fields.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// Records as panels send them; %1 is a REALITY public key.
const char *const kSplitHttp = R"({"type":"vless","host":"sg-1.example.net","server_port":443,"network":"splithttp",
    "tls_settings":{"publicKey":"%1","short_id":"071b02f4a31b8e43","server_name":"www.example.com"},
    "network_settings":{"path":" /节点/x ","mode":"packet-up"}})";
// The blank host forces the fallback to the address, and port and user id have to be cleaned up
// from text. The server name is given only as sni on the node.
const char *const kRaw = R"({"type":"VLESS","host":"  ","address":" 203.0.113.7 ","server_port":"8443","network":"raw",
    "sni":"node-sni.example.jp","user_id":" 5f0c2a4e-8d3b-4a7e-9c61-2b7d9e0f1a34 ",
    "tlsSettings":{"security":"REALITY","public_key":"%1","shortId":"ab","fp":"firefox","spider_x":"/s?q=1"}})";
// Holds little beyond type, address and key, so transport, flow and the remaining REALITY fields
// come from defaults.
const char *const kIpv6 = R"({"type":"vless","host":"2001:db8::7","port":443,"tlsSettings":{"password":"%1"}})";

} // namespace

class TestCoreOutboundFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helperRendersWhatTheClientBuilds_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("user");
        const QString key = QStringLiteral("0YuRiu3kOvLt73Fg57_cE-Ze5mWHe1l2iHtEZbIXGko");
        QTest::newRow("splithttp, snake-case settings, non-ASCII path") << QString::fromUtf8(kSplitHttp).arg(key)
                                                                       << "全局代理" << "e1033c59-a4f1-46fe-ae73-83f86ccd460b";
        // The blank user is not null, so it travels as a present UUID and the builder has to fall
        // back to user_id.
        QTest::newRow("upper-case VLESS over raw, user and port from the record, aliases") << QString::fromUtf8(kRaw).arg(key)
                                                                                             << "全局代理" << "   ";
        QTest::newRow("IPv6 host, defaults everywhere") << QString::fromUtf8(kIpv6).arg(key) << "全局代理"
                                                        << "e1033c59-a4f1-46fe-ae73-83f86ccd460b";
        // This type would be refused in global mode; here both paths have to ignore it.
        QTest::newRow("direct ignores the node") << R"({"type":"trojan"})" << "直连模式" << QString();
    }

    // Follows two paths from the same input: resolve(), toJson(), text, fromJson() and render() on
    // one side, build() on the other. A field that is lost or altered on the way through JSON
    // shows up as a difference between the documents.
    void helperRendersWhatTheClientBuilds()
    {
        QFETCH(QString, record);
        QFETCH(QString, mode);
        QFETCH(QString, user);
        const ServerNode node = ServerNode::fromJson(Json::parse(record.toStdString()));
        const std::optional<QString> uuid = user.isNull() ? std::nullopt : std::optional<QString>(user);
        const CoreConfigBuilder builder;
        // Dumped to text and parsed again, so the fields really pass through their serialized
        // form, including the non-ASCII path.
        const std::string wire = CoreConfigBuilder::resolve(node, mode, uuid).toJson().dump();
        const CoreOutboundFields received = CoreOutboundFields::fromJson(Json::parse(wire));
        // One builder serves both sides, so the metrics address cannot cause a difference.
        QCOMPARE(builder.render(received), builder.build(node, mode, uuid));
    }

    // A builder failure stays the client's: it never reaches the helper.
    void builderFailuresComeFirst()
    {
        // Type, host, port and user are all there; what is missing is the REALITY public key.
        // resolve() has to throw before there are any fields to send.
        const ServerNode node = ServerNode::fromJson(Json::parse(R"({"type":"vless","host":"h","port":1})"));
        QVERIFY_THROWS_EXCEPTION(CoreConfigException, CoreConfigBuilder::resolve(node, QStringLiteral("全局代理"), QStringLiteral("u")));
    }
};

QTEST_GUILESS_MAIN(TestCoreOutboundFields)
#include "tst_core_outbound_fields.moc"
