// "run -test -c FILE": the client's documents pass, broken ones fail with a
// message naming the member at fault.
#include "core_sim_test_support.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace coresimtest;

namespace {

// 23 is expected for a configuration that is unreadable or rejected, 2 for a faulty command line.
constexpr int configRejected = 23;
constexpr int usageError = 2;

// Writes the document as config.json inside dir, replacing an earlier one. The QFile closes on
// return, so the content is on disk before the core is started with the path.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("config.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Undefined is what makes withEdit() delete a member. A default QJsonValue() is null and would be
// stored as a null member instead.
QJsonValue removed()
{
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

// Qt Test finds the tests through the private slots and runs each one once per row of the slot
// with the same name plus "_data". A new case therefore usually needs only a new row. Each row
// starts its own core process, and the file-based tests use their own temporary folder, so rows do
// not affect each other.
class TestConfigTestRun : public QObject
{
    Q_OBJECT

private slots:
    void acceptsClientDocuments_data();
    void acceptsClientDocuments();
    void rejectsBrokenDocuments_data();
    void rejectsBrokenDocuments();
    void rejectsUnreadableFiles_data();
    void rejectsUnreadableFiles();
    void rejectsBadCommandLines_data();
    void rejectsBadCommandLines();
};

// Each row is a fixture plus one edit. An empty path leaves the fixture as it is, so the value in
// the first three rows is not used.
void TestConfigTestRun::acceptsClientDocuments_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");

    QTest::newRow("global xhttp") << "global-xhttp" << QString() << QJsonValue();
    QTest::newRow("global tcp with vision flow, non-ASCII host") << "global-tcp" << QString() << QJsonValue();
    QTest::newRow("direct") << "direct" << QString() << QJsonValue();
    // This row and the next change only the transport name in a fixture that is accepted unedited,
    // so a failure points to the alias.
    QTest::newRow("splithttp alias") << "global-xhttp" << "outbounds/0/streamSettings/network" << QJsonValue("splithttp");
    QTest::newRow("raw alias") << "global-tcp" << "outbounds/0/streamSettings/network" << QJsonValue("raw");
    QTest::newRow("IPv6 loopback metrics") << "global-xhttp" << "metrics/listen" << QJsonValue("[::1]:10085");
    QTest::newRow("other 127/8 metrics") << "global-xhttp" << "metrics/listen" << QJsonValue("127.0.0.2:10085");
    QTest::newRow("stats object") << "global-xhttp" << "stats" << QJsonValue(QJsonObject());
    // The rule names a tag the fixture defines. The row "routing to unknown tag" below is the
    // counterpart that must fail.
    QTest::newRow("routing to proxy")
        << "global-xhttp" << "routing"
        << QJsonValue(QJsonObject{{"domainStrategy", "AsIs"},
                                  {"rules", QJsonArray{QJsonObject{{"type", "field"}, {"outboundTag", "proxy"}}}}});
    // The policy section may be absent, unlike log and metrics, whose removal is an error in the
    // rows below.
    QTest::newRow("no policy") << "global-xhttp" << "policy" << removed();
}

// Edits the fixture, writes it and runs the core on it in test mode. Both the exit code and the
// confirmation on standard output are checked; on a wrong code the core's error text is shown.
void TestConfigTestRun::acceptsClientDocuments()
{
    QFETCH(QString, fixture);
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);

    QTemporaryDir dir;
    const QString config = writeFile(dir, toJsonText(withEdit(loadFixture(fixture), path, value)));
    const FinishedRun run = runCore({"run", "-test", "-c", config});

    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.contains("Configuration OK."));
}

// Each row breaks one thing in a fixture, so the expected message can only come from that edit.
// The message is searched as a part of the error output, which is why some rows give only the end
// of the member path, such as "users[0].id".
void TestConfigTestRun::rejectsBrokenDocuments_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("message");

    // The fixture's own outbound, kept whole so that the duplicate row below fails on the tag
    // alone.
    const QJsonObject proxy = loadFixture("global-xhttp").value("outbounds").toArray().at(0).toObject();

    QTest::newRow("no log") << "global-xhttp" << "log" << removed() << "log: missing";
    // Here the list is present but empty, a different error from a missing member.
    QTest::newRow("no inbounds") << "global-xhttp" << "inbounds" << QJsonValue(QJsonArray()) << "inbounds: must hold at least 1";
    QTest::newRow("socks inbound") << "global-xhttp" << "inbounds/0/protocol" << QJsonValue("socks")
                                   << "inbounds[0].protocol: unsupported inbound protocol \"socks\"";
    QTest::newRow("tun without name") << "global-xhttp" << "inbounds/0/settings/name" << removed()
                                      << "inbounds[0].settings.name: missing";
    // The number itself would be plausible; only its JSON type is wrong.
    QTest::newRow("mtu as text") << "global-xhttp" << "inbounds/0/settings/mtu" << QJsonValue("1500")
                                 << "inbounds[0].settings.mtu: must be an integer";
    QTest::newRow("gateway without prefix") << "global-xhttp" << "inbounds/0/settings/gateway/0" << QJsonValue("10.88.0.1")
                                            << "inbounds[0].settings.gateway[0]: \"10.88.0.1\" is not an address with prefix";
    QTest::newRow("no outbounds") << "direct" << "outbounds" << removed() << "outbounds: missing";
    QTest::newRow("tls security") << "global-xhttp" << "outbounds/0/streamSettings/security" << QJsonValue("tls")
                                  << "outbounds[0].streamSettings.security: this core accepts vless with \"reality\" security only, got \"tls\"";
    QTest::newRow("short public key") << "global-tcp" << "outbounds/0/streamSettings/realitySettings/publicKey" << QJsonValue("abc")
                                      << "realitySettings.publicKey: must be a 32-byte X25519 key";
    // "abc" is valid hexadecimal and well below 16 digits, so the odd number of digits is the
    // fault.
    QTest::newRow("odd short id") << "global-xhttp" << "outbounds/0/streamSettings/realitySettings/shortId" << QJsonValue("abc")
                                  << "realitySettings.shortId: must be up to 16 hexadecimal digits";
    // 0 has the right type and lies just below the allowed range of 1 to 65535.
    QTest::newRow("port 0") << "global-xhttp" << "outbounds/0/settings/vnext/0/port" << QJsonValue(0)
                            << "outbounds[0].settings.vnext[0].port: must be an integer from 1 to 65535";
    QTest::newRow("port as text") << "global-xhttp" << "outbounds/0/settings/vnext/0/port" << QJsonValue("443")
                                  << "outbounds[0].settings.vnext[0].port: must be an integer";
    // Two spaces are not an empty string, yet they must be reported as one.
    QTest::newRow("blank user id") << "global-xhttp" << "outbounds/0/settings/vnext/0/users/0/id" << QJsonValue("  ")
                                   << "users[0].id: must not be empty";
    QTest::newRow("no encryption") << "global-tcp" << "outbounds/0/settings/vnext/0/users/0/encryption" << removed()
                                   << "users[0].encryption: missing";
    QTest::newRow("flow with xhttp") << "global-xhttp" << "outbounds/0/settings/vnext/0/users/0/flow" << QJsonValue("xtls-rprx-vision")
                                     << "flow \"xtls-rprx-vision\" cannot be used with the xhttp transport";
    // The expected text stops before the list of accepted names, so extending that list does not
    // break this row.
    QTest::newRow("websocket transport") << "global-xhttp" << "outbounds/0/streamSettings/network" << QJsonValue("ws")
                                         << "streamSettings.network: must be one of";
    // Replaces the whole first outbound, leaving no outbound with a tag the core looks for.
    QTest::newRow("neither proxy nor direct") << "global-xhttp" << "outbounds/0"
                                              << QJsonValue(QJsonObject{{"tag", "block"}, {"protocol", "blackhole"}})
                                              << "outbounds: needs an outbound tagged \"proxy\"";
    // The same outbound twice. The message must name index 1, the repetition, and not the first
    // occurrence.
    QTest::newRow("duplicate tags") << "global-xhttp" << "outbounds" << QJsonValue(QJsonArray{proxy, proxy})
                                    << "outbounds[1].tag: duplicate outbound tag \"proxy\"";
    // The rule has the same form as in the accepted routing row, but this fixture has no outbound
    // tagged "direct".
    QTest::newRow("routing to unknown tag")
        << "global-xhttp" << "routing" << QJsonValue(QJsonObject{{"rules", QJsonArray{QJsonObject{{"outboundTag", "direct"}}}}})
        << "routing.rules[0].outboundTag: no outbound is tagged \"direct\"";
    QTest::newRow("no metrics") << "global-xhttp" << "metrics" << removed() << "metrics: missing";
    // The text is a well-formed address and port. It is refused because it would listen on every
    // interface, hence a different message from the malformed rows that follow.
    QTest::newRow("metrics on all interfaces") << "global-xhttp" << "metrics/listen" << QJsonValue("0.0.0.0:10085")
                                               << "metrics.listen: refusing \"0.0.0.0:10085\"";
    // Only literal addresses are accepted, so even a name that usually means loopback is an error.
    QTest::newRow("metrics host name") << "global-xhttp" << "metrics/listen" << QJsonValue("localhost:10085")
                                       << "metrics.listen: \"localhost:10085\" is not an IP address and port";
    QTest::newRow("metrics without port") << "direct" << "metrics/listen" << QJsonValue("127.0.0.1")
                                          << "metrics.listen: \"127.0.0.1\" is not an IP address and port";
    // 70000 is above 65535, the highest port number, so the whole text is reported as malformed.
    QTest::newRow("metrics port too big") << "direct" << "metrics/listen" << QJsonValue("127.0.0.1:70000")
                                          << "is not an IP address and port";
    QTest::newRow("stats flag as text") << "global-xhttp" << "policy/system/statsOutboundUplink" << QJsonValue("yes")
                                        << "policy.system.statsOutboundUplink: must be true or false";
    // An empty array and an empty object both hold nothing, but only the object passes, as the
    // "stats object" row shows.
    QTest::newRow("stats as array") << "global-xhttp" << "stats" << QJsonValue(QJsonArray()) << "stats: must be an object";
}

// Runs the same steps as the accepting test, then expects the rejection code, an error line naming
// the file, the row's message and no confirmation on standard output.
void TestConfigTestRun::rejectsBrokenDocuments()
{
    QFETCH(QString, fixture);
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString config = writeFile(dir, toJsonText(withEdit(loadFixture(fixture), path, value)));
    const FinishedRun run = runCore({"run", "-test", "-c", config});

    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, configRejected);
    QVERIFY2(run.err.contains("Failed to load config " + config + ": "), qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!run.out.contains("Configuration OK."));
}

// These cases fail before any member is looked at: the file is absent, is not JSON, or holds JSON
// of the wrong top-level type.
void TestConfigTestRun::rejectsUnreadableFiles_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QByteArray document = toJsonText(loadFixture("global-xhttp"));
    QTest::newRow("missing file") << false << QByteArray() << "cannot read the file";
    QTest::newRow("empty file") << true << QByteArray() << "not valid JSON";
    QTest::newRow("plain text") << true << QByteArray("log: warning\n") << "not valid JSON";
    // Half of the text lacks at least the closing brace of the outer object, so it is invalid
    // whatever the fixture contains.
    QTest::newRow("cut off document") << true << document.left(document.size() / 2) << "not valid JSON";
    QTest::newRow("array document") << true << QByteArray("[]") << "the document must be a JSON object";
}

void TestConfigTestRun::rejectsUnreadableFiles()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    QTemporaryDir dir;
    // The temporary folder is new and nothing creates absent.json in it, so the path is certain
    // not to exist. The row's content is ignored then.
    const QString config = exists ? writeFile(dir, content) : dir.filePath("absent.json");
    const FinishedRun run = runCore({"run", "-test", "-c", config});

    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, configRejected);
    QVERIFY2(run.err.contains(config) && run.err.contains(message), qPrintable(run.err));
}

// The files named here are not created. Exit code 2 instead of 23 therefore shows that the
// arguments are refused before a configuration is read.
void TestConfigTestRun::rejectsBadCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing") << QStringList() << "no command given";
    QTest::newRow("run without config") << QStringList{"run", "-test"} << "missing -c FILE";
    QTest::newRow("-c without path") << QStringList{"run", "-c"} << "-c needs a configuration file path";
    QTest::newRow("unknown command") << QStringList{"start", "-c", "x.json"} << "unknown command \"start\"";
    QTest::newRow("unknown flag") << QStringList{"run", "-confdir", "x", "-c", "x.json"} << "unknown argument \"-confdir\"";
    QTest::newRow("two configs") << QStringList{"run", "-c", "a.json", "-c", "b.json"} << "only one -c FILE";
}

void TestConfigTestRun::rejectsBadCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const FinishedRun run = runCore(arguments);

    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, usageError);
    // The specific reason and the usage line must both appear on standard error.
    QVERIFY2(run.err.contains(message) && run.err.contains("usage: orlivo-core run"), qPrintable(run.err));
}

// Creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestConfigTestRun)
#include "tst_config_test_run.moc"
