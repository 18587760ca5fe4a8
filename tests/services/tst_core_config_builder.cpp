/*
 * Checks the JSON document that CoreConfigBuilder makes from a panel record, a mode label and an
 * optional profile UUID. Tables cover whole documents compared with golden files, the exact
 * message of each failure, and single values looked up by JSON pointer. Their rows pass through
 * nodeFrom() and userFrom(), so the conversion in ServerNode::fromJson() is tested along with the
 * builder. Direct mode has its own cases, because it must work even with a node that would
 * otherwise be refused.
 */
#include "models/server_node.h"
#include "services/core_config_builder.h"

#include <QFile>
#include <QTest>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// Only -1 means "keep". Other values, including 0 and negative ones such as -5, are real
// replacements used by the tables below.
constexpr int kKeepPort = -1;

// The node as the panel would deliver it; `port` replaces the converted port
// unless it is kKeepPort.
ServerNode nodeFrom(const QString &record, int port = kKeepPort)
{
    ServerNode node = ServerNode::fromJson(ordered_json::parse(record.toStdString()));
    // Replaces the converted port alone. The record's own server_port stays as it was, so a row
    // can make the two disagree.
    if (port != kKeepPort)
        node.port = port;
    return node;
}

// An empty column means no user UUID from the profile.
std::optional<QString> userFrom(const QString &column)
{
    // The test is for null, not for empty: QString() becomes nullopt, while a blank such as "  "
    // is passed on, so the builder's own handling of blanks is exercised.
    return column.isNull() ? std::nullopt : std::optional<QString>(column);
}

QByteArray golden(const QString &name)
{
    // GOLDEN_DIR must be defined by the build as a string literal, since it is joined to "/" at
    // compile time.
    QFile file(QStringLiteral(GOLDEN_DIR "/") + name);
    // Ends the whole test program. QVERIFY cannot be used here because it expands to a return
    // without a value.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("golden file %s is missing", qPrintable(name));
    return file.readAll();
}

const QString kRealityKey = QStringLiteral("0YuRiu3kOvLt73Fg57_cE-Ze5mWHe1l2iHtEZbIXGko");

} // namespace

class TestCoreConfigBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesGolden_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("metricsListen");
        QTest::addColumn<QString>("goldenFile");

        // The record's uuid must lose to the profile's, and the transport is given under its other
        // name, splithttp.
        QTest::newRow("xhttp")
            << R"({"id":1,"name":"新加坡 01","host":"sg-1.example.net","server_port":443,"type":"vless",
                   "network":"splithttp","uuid":"not-this-one",
                   "tls_settings":{"publicKey":"0YuRiu3kOvLt73Fg57_cE-Ze5mWHe1l2iHtEZbIXGko",
                                   "short_id":"071b02f4a31b8e43","server_name":"www.example.com"},
                   "network_settings":{"path":" /节点/x "}})"
            << "全局代理" << "e1033c59-a4f1-46fe-ae73-83f86ccd460b" << "127.0.0.1:10085" << "global-xhttp.json";
        // The record is untidy on purpose: the host is blank, so the address has to serve, the
        // port is text, and VLESS and REALITY are in upper case. The blank user column leaves
        // user_id as the source of the id.
        QTest::newRow("tcp")
            << R"({"id":2,"name":"Tokyo","host":"  ","address":" jp.example.net ","server_port":"8443",
                   "type":"VLESS","network":"raw","sni":"node-sni.example.jp",
                   "user_id":" 5f0c2a4e-8d3b-4a7e-9c61-2b7d9e0f1a34 ",
                   "tlsSettings":{"security":"REALITY","public_key":"pk-tokyo","shortId":"ab","fp":"firefox",
                                  "spider_x":"/s","serverName":"sni.example.jp"}})"
            << "全局代理" << "   " << "127.0.0.1:19085" << "global-tcp.json";
        // In global mode this node would be refused for its type alone.
        QTest::newRow("direct ignores the node") << R"({"type":"trojan"})" << "直连模式" << QString()
                                                 << "127.0.0.1:10085" << "direct.json";
    }

    void matchesGolden()
    {
        QFETCH(QString, record);
        QFETCH(QString, mode);
        QFETCH(QString, user);
        QFETCH(QString, metricsListen);
        QFETCH(QString, goldenFile);
        const CoreConfigBuilder builder(metricsListen);
        const QByteArray document = builder.build(nodeFrom(record), mode, userFrom(user)).toUtf8();
        // Compares bytes, so key order, indentation and line ends in the golden file all count.
        QCOMPARE(document, golden(goldenFile));
    }

    void defaultMetricsAddress()
    {
        QCOMPARE(CoreConfigBuilder().metricsListen(), QStringLiteral("127.0.0.1:10085"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");

        const QString reality = QStringLiteral(R"("tlsSettings":{"publicKey":"k"})");
        // The message quotes the type with its original capital letter, although the vless check
        // itself ignores case.
        QTest::newRow("other protocol, type kept as given")
            << R"({"type":"Trojan","host":"h","port":1,"uuid":"u","tlsSettings":{"publicKey":"k"}})" << kKeepPort
            << "u" << "VeyraVPN core only supports VLESS nodes in this client package: Trojan";
        // Host, port and key are missing as well, yet the protocol message is expected, so the
        // type has to be checked first. The text ends after the colon because there is no type to
        // quote.
        QTest::newRow("no type at all") << R"({})" << kKeepPort << "u"
                                        << "VeyraVPN core only supports VLESS nodes in this client package: ";
        // Both sources are present but blank, and blank counts as missing in either place.
        QTest::newRow("no user anywhere") << R"({"type":"vless","host":"h","port":1,"uuid":"  "})" << kKeepPort
                                          << "  " << "Missing user UUID for VLESS core config";
        QTest::newRow("no host") << R"({"type":"vless","host":" ","address":null,"port":1})" << kKeepPort << "u"
                                 << "Missing node host for VLESS core config";
        QTest::newRow("no port") << R"({"type":"vless","host":"h","port":"x"})" << kKeepPort << "u"
                                 << "Missing node port for VLESS core config";
        // The record offers 8443, but a negative node port is not replaced by it. A node port of 0
        // is, as a row in documentDetails_data() shows.
        QTest::newRow("negative node port") << R"({"type":"vless","host":"h","server_port":"8443"})" << -5 << "u"
                                            << "Missing node port for VLESS core config";
        // Zero counts as no port, both as a number and as text.
        QTest::newRow("zero raw port") << R"({"type":"vless","host":"h","server_port":0,"port":"0"})" << kKeepPort
                                       << "u" << "Missing node port for VLESS core config";
        // The name is trimmed but keeps its case in the message. The valid key in the record
        // leaves the transport as the sole fault.
        QTest::newRow("unknown transport kept as read")
            << QStringLiteral(R"({"type":"vless","host":"h","port":1,"network":" WS ",%1})").arg(reality)
            << kKeepPort << "u" << "Unsupported VLESS transport for VeyraVPN core: WS";
        // There is no public key either, so this row also fixes the order: security is judged
        // before the key.
        QTest::newRow("plain tls refused") << R"({"type":"vless","host":"h","port":1,"tlsSettings":{"security":"tls"}})"
                                           << kKeepPort << "u" << "Unsupported VLESS security for VeyraVPN core: tls";
        QTest::newRow("upper-case TLS kept as read")
            << R"({"type":"vless","host":"h","port":1,"tls_settings":{"security":"TLS","publicKey":"k"}})"
            << kKeepPort << "u" << "Unsupported VLESS security for VeyraVPN core: TLS";
        QTest::newRow("no public key") << R"({"type":"vless","host":"h","port":1,"tlsSettings":{"publicKey":" "}})"
                                       << kKeepPort << "u" << "Missing Reality publicKey for VLESS core config";
        // A string in place of the object is treated like missing settings and leads to the
        // ordinary key message, not to a JSON type error.
        QTest::newRow("security settings not a map")
            << R"({"type":"vless","host":"h","port":1,"tlsSettings":"reality"})" << kKeepPort << "u"
            << "Missing Reality publicKey for VLESS core config";
        // The record names no network, so this also shows that xhttp is the default transport.
        QTest::newRow("xhttp with flow in security settings")
            << R"({"type":"vless","host":"h","port":1,"tlsSettings":{"publicKey":"k","flow":"xtls-rprx-vision"}})"
            << kKeepPort << "u" << "VLESS XHTTP REALITY must not set flow";
        QTest::newRow("xhttp with flow on the node")
            << QStringLiteral(R"({"type":"vless","host":"h","port":1,"network":"xhttp","flow":"x",%1})").arg(reality)
            << kKeepPort << "u" << "VLESS XHTTP REALITY must not set flow";
    }

    void failures()
    {
        QFETCH(QString, record);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, message);
        const ServerNode node = nodeFrom(record, port);
        try {
            // The result is dropped, as reaching the next line is already the failure. An
            // exception of another type is not caught here and fails the test too.
            CoreConfigBuilder().build(node, QStringLiteral("全局代理"), userFrom(user));
            QFAIL("the build succeeded");
        } catch (const CoreConfigException &error) {
            QCOMPARE(error.message(), message);
            // what() has to carry the same text as message(), encoded as UTF-8.
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void documentDetails_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected"); // compact JSON, or "absent"

        // Members without the outer braces, so a row can append its own: {%1,"network":"raw"}
        // becomes one complete object. It names no network, which leaves rows without one on
        // xhttp.
        const QString base = QStringLiteral(R"("type":"vless","host":"h.example","server_port":443,"tlsSettings":{"publicKey":"k"})");
        const QString user = QStringLiteral("/outbounds/0/settings/vnext/0/users/0");
        const QString stream = QStringLiteral("/outbounds/0/streamSettings");

        QTest::newRow("splithttp is xhttp") << QStringLiteral(R"({%1,"network":"SplitHTTP"})").arg(base) << kKeepPort
                                            << "u" << stream + "/network" << R"("xhttp")";
        QTest::newRow("xhttp defaults") << QStringLiteral(R"({%1,"network":"splithttp"})").arg(base) << kKeepPort
                                        << "u" << stream + "/xhttpSettings" << R"({"path":"/x","mode":"auto"})";
        QTest::newRow("xhttp mode from network settings")
            << QStringLiteral(R"({%1,"networkSettings":{"mode":"packet-up"}})").arg(base) << kKeepPort << "u"
            << stream + "/xhttpSettings" << R"({"path":"/x","mode":"packet-up"})";
        // The key has to be left out entirely; an empty string would not pass.
        QTest::newRow("xhttp user has no flow") << QStringLiteral(R"({%1})").arg(base) << kKeepPort << "u"
                                                << user + "/flow" << "absent";
        // The whole user object is compared, so the order id, encryption, flow matters too.
        QTest::newRow("raw gets vision flow") << QStringLiteral(R"({%1,"network":"raw"})").arg(base) << kKeepPort
                                              << "u" << user << R"({"id":"u","encryption":"none","flow":"xtls-rprx-vision"})";
        QTest::newRow("raw has a none header") << QStringLiteral(R"({%1,"network":"raw"})").arg(base) << kKeepPort
                                               << "u" << stream + "/tcpSettings" << R"({"header":{"type":"none"}})";
        // A flow set on the node replaces the xtls-rprx-vision default of the row for raw.
        QTest::newRow("tcp flow from the node") << QStringLiteral(R"({%1,"network":"tcp","flow":"custom-flow"})").arg(base)
                                                << kKeepPort << "u" << user + "/flow" << R"("custom-flow")";
        QTest::newRow("user id from the record, trimmed")
            << QStringLiteral(R"({%1,"user_id":"  rec-id "})").arg(base) << kKeepPort << QString() << user + "/id"
            << R"("rec-id")";
        // Not null, so userFrom() hands it on, and the builder has to trim it to nothing before
        // turning to the record.
        QTest::newRow("blank profile uuid counts as absent")
            << QStringLiteral(R"({%1,"uuid":"rec-id"})").arg(base) << kKeepPort << " \t" << user + "/id"
            << R"("rec-id")";
        QTest::newRow("profile uuid wins") << QStringLiteral(R"({%1,"uuid":"rec-id"})").arg(base) << kKeepPort
                                           << " mine " << user + "/id" << R"("mine")";
        // The node port is forced to 0, so the text "8443" is taken from the record and has to
        // come out as a number, without quotes.
        QTest::newRow("port from the record when the node has none")
            << R"({"type":"vless","host":"h","server_port":"8443","tlsSettings":{"publicKey":"k"}})" << 0 << "u"
            << "/outbounds/0/settings/vnext/0/port" << "8443";
        QTest::newRow("server name falls back to the address") << QStringLiteral(R"({%1})").arg(base) << kKeepPort
                                                               << "u" << stream + "/realitySettings/serverName"
                                                               << R"("h.example")";
        QTest::newRow("reality defaults")
            << QStringLiteral(R"({%1})").arg(base) << kKeepPort << "u" << stream + "/realitySettings"
            << R"({"serverName":"h.example","publicKey":"k","shortId":"","fingerprint":"chrome","spiderX":"/"})";
        // The key is also accepted under the name password, and it is trimmed.
        QTest::newRow("public key read from password")
            << R"({"type":"vless","host":"h","port":1,"tlsSettings":{"password":" pw "}})" << kKeepPort << "u"
            << stream + "/realitySettings/publicKey" << R"("pw")";
    }

    void documentDetails()
    {
        QFETCH(QString, record);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        const QString text = CoreConfigBuilder().build(nodeFrom(record, port), QStringLiteral("全局代理"), userFrom(user));
        // ordered_json keeps the document's key order through parse and dump, so expected values
        // must list their keys in that order.
        const ordered_json document = ordered_json::parse(text.toStdString());
        const ordered_json::json_pointer path(pointer.toStdString());
        // contains() is asked first because at() throws when the pointer leads nowhere.
        const QString actual =
            document.contains(path) ? QString::fromStdString(document.at(path).dump()) : QStringLiteral("absent");
        QCOMPARE(actual, expected);
    }

    void isDirectMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("direct");
        QTest::newRow("chinese direct label") << "直连模式" << true;
        QTest::newRow("english any case") << "DiReCt" << true;
        // The word has to be found inside a longer label, so a comparison for equality would fail
        // this row.
        QTest::newRow("inside a longer label") << "Direct mode" << true;
        QTest::newRow("global label") << "全局代理" << false;
        QTest::newRow("english global") << "Global" << false;
        QTest::newRow("empty") << "" << false;
    }

    void isDirectMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, direct);
        QCOMPARE(CoreConfigBuilder::isDirectMode(mode), direct);
    }

    // A default node and no UUID would fail in global mode. The golden file is the one used for
    // the trojan record, so neither the node nor the wording of the mode may influence the
    // document.
    void directModeNeverFails()
    {
        const ServerNode empty;
        const QString document = CoreConfigBuilder().build(empty, QStringLiteral("direct"), std::nullopt);
        QCOMPARE(document.toUtf8(), golden(QStringLiteral("direct.json")));
    }
};

// The builder works synchronously on strings, so no application object or event loop is created.
QTEST_APPLESS_MAIN(TestCoreConfigBuilder)
#include "tst_core_config_builder.moc"
