// "run -c FILE": log lines, growing counters on the loopback metrics endpoint,
// and every failure mode of ORLIVO_CORE_SIM_MODE.
#include "core_sim_test_support.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace coresimtest;

namespace {

const QString servingLine = QStringLiteral("[Info] metrics: serving http://");

// The temporary directory and the config in it are deleted with the fixture. Tests therefore
// declare the fixture before the RunningCore: locals are destroyed in reverse order, so the config
// outlives the process object.
struct ServiceFixture
{
    QTemporaryDir dir;
    // Set before the constructor body runs, so the config written there and varsUrl() carry the
    // same port.
    quint16 port = freeLoopbackPort();
    QString config;

    explicit ServiceFixture(const QJsonObject &document)
    {
        config = dir.filePath(QStringLiteral("config.json"));
        QFile file(config);
        // write() returns -1 on failure. qFatal ends the whole test program, because a QVERIFY
        // here would only return from the constructor and let the test go on without a config. The
        // local QFile closes at the end of the constructor, which flushes the text before a core
        // reads it.
        if (!file.open(QIODevice::WriteOnly) || file.write(toJsonText(withMetricsPort(document, port))) < 0)
            qFatal("cannot write %s", qPrintable(config));
    }

    QStringList serviceArguments() const { return {QStringLiteral("run"), QStringLiteral("-c"), config}; }
    QString varsUrl() const { return QStringLiteral("http://127.0.0.1:%1/debug/vars").arg(port); }
};

// "stats"."outbound" of one /debug/vars answer.
QJsonObject outboundStats(const HttpAnswer &answer)
{
    // Text that is not JSON, or that lacks a level, falls through as an empty object. An empty
    // result therefore does not prove that the answer was well formed.
    return QJsonDocument::fromJson(answer.body).object().value("stats").toObject().value("outbound").toObject();
}

} // namespace

class TestServiceRun : public QObject
{
    Q_OBJECT

private slots:
    void servesGrowingCounters_data();
    void servesGrowingCounters();
    void logsAssetLocationAndSimulatedTun();
    void refusesTakenMetricsPort();
    void rejectsBrokenConfigWithoutServing();
    void failureModesEndTheRun_data();
    void failureModesEndTheRun();
    void hangTestNeverFinishesTheTestRun();
    void exitAfterServesThenExits();
    void spamWritesExactlyTheNumberedLines();
    void metricsFailureModes_data();
    void metricsFailureModes();
};

void TestServiceRun::servesGrowingCounters_data()
{
    QTest::addColumn<QJsonObject>("document");
    QTest::addColumn<QString>("countedTag");

    QTest::newRow("global xhttp") << loadFixture("global-xhttp") << "proxy";
    QTest::newRow("global tcp") << loadFixture("global-tcp") << "proxy";
    // Direct mode has no "proxy" outbound: a real core counts the freedom outbound instead.
    QTest::newRow("direct") << loadFixture("direct") << "direct";
    // The null tag tells the test that no outbound may be counted at all.
    QTest::newRow("policy off counts nothing") << withEdit(loadFixture("global-xhttp"), "policy", QJsonValue::Undefined) << QString();
}

void TestServiceRun::servesGrowingCounters()
{
    QFETCH(QJsonObject, document);
    QFETCH(QString, countedTag);

    ServiceFixture fixture(document);
    RunningCore core(fixture.serviceArguments());
    QVERIFY2(core.waitForOutput(servingLine), qPrintable(core.out() + core.err()));

    const HttpAnswer first = httpGet(fixture.varsUrl());
    // The pause gives the counters time to move, since the second reading must be strictly greater
    // than the first.
    QTest::qWait(150);
    const HttpAnswer second = httpGet(fixture.varsUrl());
    QCOMPARE(first.status, 200);
    QCOMPARE(second.status, 200);

    if (countedTag.isEmpty()) {
        QVERIFY(outboundStats(second).isEmpty());
        return;
    }
    // Comparing the whole key list also fails when a second outbound is counted, for example
    // "direct" beside "proxy".
    QCOMPARE(outboundStats(second).keys(), QStringList{countedTag});
    const QJsonObject before = outboundStats(first).value(countedTag).toObject();
    const QJsonObject after = outboundStats(second).value(countedTag).toObject();
    for (const char *counter : {"uplink", "downlink"}) {
        // The type is checked first because toInteger() turns a decimal text into 0, which would
        // make the comparison below fail with a misleading cause.
        QVERIFY2(before.value(counter).isDouble() && after.value(counter).isDouble(), counter);
        QVERIFY2(after.value(counter).toInteger() > before.value(counter).toInteger(), counter);
    }
    QVERIFY(core.isRunning());
}

void TestServiceRun::logsAssetLocationAndSimulatedTun()
{
    ServiceFixture fixture(loadFixture("global-tcp"));
    // The space in "app dir" is deliberate: the expected line runs to its newline, so a path cut
    // or quoted at the space would not match.
    const QString assets = fixture.dir.filePath("app dir/orlivo-core/assets");
    RunningCore core(fixture.serviceArguments(), QString(), assets);

    // The checks below look at the output once without waiting, so the lines they want must be out
    // by the time this one appears.
    QVERIFY2(core.waitForOutput("[Warning] core: Orlivo-Core "), qPrintable(core.out() + core.err()));
    QVERIFY(core.out().contains("ORLIVOCORE_LOCATION_ASSET=" + assets + "\n"));
    QVERIFY(core.out().contains("no system interface is created"));
    QVERIFY(core.out().contains(QString::fromUtf8("proxy: vless to 东京-2.example.net:8443 over tcp with reality")));
    QVERIFY(core.err().isEmpty());
}

void TestServiceRun::refusesTakenMetricsPort()
{
    // Listening on port 0 lets the system pick a free port. The socket has to stay open until the
    // core has finished, or the port would no longer be taken.
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
    // The config is built by hand here because ServiceFixture puts its own port into the document.
    const QJsonObject document = withEdit(loadFixture("global-xhttp"), "metrics/listen",
                                          QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort()));
    QTemporaryDir dir;
    const QString config = dir.filePath("config.json");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(toJsonText(document)) > 0);
    // Closing flushes the buffered text, so the core started next reads a complete file.
    file.close();

    const FinishedRun run = runCore({"run", "-c", config});

    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("metrics: cannot listen on 127.0.0.1:%1").arg(occupant.serverPort())),
             qPrintable(run.err));
}

void TestServiceRun::rejectsBrokenConfigWithoutServing()
{
    ServiceFixture fixture(withEdit(loadFixture("global-xhttp"), "inbounds", QJsonValue::Undefined));

    const FinishedRun run = runCore(fixture.serviceArguments());

    QVERIFY(run.finished);
    // A bad configuration has its own exit code: 23 here, against 1 for a failed start and 2 for
    // an invalid simulation mode.
    QCOMPARE(run.exitCode, 23);
    QVERIFY(run.err.contains("inbounds: missing"));
    QVERIFY(!run.out.contains(servingLine));
}

void TestServiceRun::failureModesEndTheRun_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("testRun");
    QTest::addColumn<int>("exitCode");
    // Expected texts must be lower case, because the test lowers the program's output before
    // searching it. An expected "Configuration OK." could never match.
    QTest::addColumn<QString>("output");

    QTest::newRow("exit1") << "exit1" << false << 1 << "simulated start failure";
    QTest::newRow("access-denied") << "access-denied" << false << 1 << "interface orlivo0: access is denied.";
    QTest::newRow("no-net-admin") << "no-net-admin" << false << 1 << "interface orlivo0: operation not permitted";
    // The same mode that ends a service run with 1 must leave "-test" at 0.
    QTest::newRow("service modes leave the test run alone") << "exit1" << true << 0 << "configuration ok.";
    QTest::newRow("unknown mode") << "exit2" << false << 2 << "unknown orlivo_core_sim_mode \"exit2\"";
    QTest::newRow("spam without count") << "spam:" << false << 2 << "spam needs a line count";
    // This row uses the test run to show that a malformed mode is refused there too, although a
    // valid service mode is ignored.
    QTest::newRow("exit-after without seconds") << "exit-after:soon" << true << 2 << "exit-after needs seconds";
}

void TestServiceRun::failureModesEndTheRun()
{
    QFETCH(QString, mode);
    QFETCH(bool, testRun);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    ServiceFixture fixture(loadFixture("global-xhttp"));
    const QStringList arguments = testRun ? QStringList{"run", "-test", "-c", fixture.config} : fixture.serviceArguments();
    const FinishedRun run = runCore(arguments, mode);

    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, exitCode);
    // Both streams are joined, so a row does not have to say which one carries its message.
    QVERIFY2((run.out + run.err).toLower().contains(output), qPrintable(run.out + run.err));
    QVERIFY(!run.out.contains(servingLine));
}

void TestServiceRun::hangTestNeverFinishesTheTestRun()
{
    ServiceFixture fixture(loadFixture("global-xhttp"));
    RunningCore core({"run", "-test", "-c", fixture.config}, "hang-test");

    QVERIFY(core.waitForOutput("configuration test hangs"));
    // Waiting for the message first proves that the hang was reached. A passing test takes the
    // full wait.
    QVERIFY(!core.waitForExit(1500));
}

void TestServiceRun::exitAfterServesThenExits()
{
    ServiceFixture fixture(loadFixture("global-xhttp"));
    RunningCore core(fixture.serviceArguments(), "exit-after:1");

    QVERIFY2(core.waitForOutput(servingLine), qPrintable(core.out() + core.err()));
    // The request has to be answered within the second before the simulated failure, so nothing
    // slow belongs between the serving line and this call.
    QCOMPARE(httpGet(fixture.varsUrl()).status, 200);
    // The limit is far above the one second asked for, which leaves room for a slow machine.
    QVERIFY(core.waitForExit(10000));
    QCOMPARE(core.exitCode(), 1);
    QVERIFY2(core.err().contains("simulated failure after 1 s"), qPrintable(core.err()));
}

void TestServiceRun::spamWritesExactlyTheNumberedLines()
{
    ServiceFixture fixture(loadFixture("global-xhttp"));
    const FinishedRun run = runCore(fixture.serviceArguments(), "spam:30");

    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.isEmpty());
    // The newline after the last line would otherwise add an empty part and make 31.
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    // An exact count also proves that no ordinary start-up line is mixed into the output.
    QCOMPARE(lines.size(), 30);
    // The index starts at 0 and the printed number at 1, so lines.at(0) ends in "1/30" and
    // lines.at(29) in "30/30". Only the end is compared, leaving the start of the line free.
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith(QStringLiteral(" [Info] core-sim: output line %1/30").arg(i + 1)), qPrintable(lines.at(i)));
}

void TestServiceRun::metricsFailureModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("bodyIsJson");

    QTest::newRow("metrics-500") << "metrics-500" << 500 << false;
    // Status 200 with an unreadable body: a client that looks at the status alone would take this
    // for success.
    QTest::newRow("metrics-garbage") << "metrics-garbage" << 200 << false;
    QTest::newRow("metrics-text") << "metrics-text" << 200 << true;
}

void TestServiceRun::metricsFailureModes()
{
    QFETCH(QString, mode);
    QFETCH(int, status);
    QFETCH(bool, bodyIsJson);

    ServiceFixture fixture(loadFixture("global-xhttp"));
    RunningCore core(fixture.serviceArguments(), mode);
    // These modes spoil the answers and not the start, so the serving line is still expected.
    QVERIFY2(core.waitForOutput(servingLine), qPrintable(core.out() + core.err()));

    const HttpAnswer answer = httpGet(fixture.varsUrl());
    QCOMPARE(answer.status, status);
    QJsonParseError error;
    // The parsed document is dropped because only the error code matters here.
    QJsonDocument::fromJson(answer.body, &error);
    QCOMPARE(error.error == QJsonParseError::NoError, bodyIsJson);
    if (bodyIsJson) {
        // Counters as decimal texts, as some cores write them.
        const QJsonValue uplink = outboundStats(answer).value("proxy").toObject().value("uplink");
        bool isNumber = false;
        QVERIFY(uplink.isString());
        // The conversion must accept the whole text; an empty one or "12.5" leaves isNumber false.
        uplink.toString().toLongLong(&isNumber);
        QVERIFY(isNumber);
    }
    QVERIFY(core.isRunning());
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestServiceRun)
#include "tst_service_run.moc"
