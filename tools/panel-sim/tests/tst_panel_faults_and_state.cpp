// Fault injection (flags and admin endpoint), the command line, the state file
// and the child-process life cycle.
#include "panel_sim_process.h"
#include "sim_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The path that the faults are aimed at. It answers without a login, and a healthy answer is
// recognised by status 200 with a windows_version string.
const QString kTarget = QStringLiteral("/api/v1/client/app/getVersion");
const QString kBystander = QStringLiteral("/api/v1/user/plan/fetch"); // 403 without a token

// A file that cannot be opened and an empty file both give an empty array, so a caller that cares
// has to check for emptiness first.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held before. The length comparison catches a short write, and the file is
// closed on return, before a simulator gets to open it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Unlike the commerce tests, each test here creates its own process object, because the command
// line is part of what is being tested and differs from test to test.
class TestPanelFaultsAndState : public QObject
{
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
    void adminEndpoint();
    void badCommandLine_data();
    void badCommandLine();
    void statePersistsAcrossRestart();
    void unusableStateFileIsLeftAlone_data();
    void unusableStateFileIsLeftAlone();
    void quitsWhenStdinCloses();
};

// Nearly the same set of faults is listed twice, once as command-line flags and once through the
// admin endpoint, so both ways of setting a fault must lead to the same answer.
void TestPanelFaultsAndState::faults_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QJsonObject>("adminFault"); // set at run time when not empty
    QTest::addColumn<QString>("expected");       // the kind of answer for kTarget
    QTest::addColumn<bool>("bystanderHit");      // whether kBystander fails too

    // Joins path and spec with an equals sign: for "delay:400" the argument after --fault is the
    // target path followed by "=delay:400".
    const auto flag = [](const QString &spec) {
        return QStringList{QStringLiteral("--fault"), kTarget + QLatin1Char('=') + spec};
    };
    // The meaning of extra depends on the kind: milliseconds for a delay, the code in the answer
    // for an envelope, and ignored otherwise.
    const auto admin = [](const QString &kind, int extra = 0) {
        QJsonObject fault{{QStringLiteral("path"), kTarget}, {QStringLiteral("kind"), kind}};
        // HTTP clients resend a request whose connection closed before any answer
        // byte, so a one-time drop would go unnoticed.
        if (kind != QLatin1String("drop"))
            fault.insert(QStringLiteral("times"), 1);
        if (kind == QLatin1String("delay"))
            fault.insert(QStringLiteral("delay_ms"), extra);
        if (kind == QLatin1String("envelope"))
            fault.insert(QStringLiteral("code"), extra);
        return fault;
    };
    const QJsonObject none;

    QTest::newRow("flag: delay") << flag(QStringLiteral("delay:400")) << none << "delay" << false;
    QTest::newRow("flag: http500") << flag(QStringLiteral("http500")) << none << "http500" << false;
    QTest::newRow("flag: envelope") << flag(QStringLiteral("envelope:1234")) << none << "envelope" << false;
    QTest::newRow("flag: not-json") << flag(QStringLiteral("not-json")) << none << "not-json" << false;
    QTest::newRow("flag: empty") << flag(QStringLiteral("empty")) << none << "empty" << false;
    QTest::newRow("flag: drop") << flag(QStringLiteral("drop")) << none << "drop" << false;
    // The star matches every path, so this is the one row in which the bystander fails as well.
    QTest::newRow("flag: every path") << QStringList{QStringLiteral("--fault"), QStringLiteral("*=http500")}
                                      << none << "http500" << true;
    // The global delay slows the bystander too, but does not change its answer. It still gives
    // 403, so bystanderHit stays false.
    QTest::newRow("global delay") << QStringList{QStringLiteral("--delay-ms"), QStringLiteral("400")}
                                  << none << "delay" << false;
    QTest::newRow("admin: delay") << QStringList() << admin(QStringLiteral("delay"), 400) << "delay" << false;
    QTest::newRow("admin: http500") << QStringList() << admin(QStringLiteral("http500")) << "http500" << false;
    QTest::newRow("admin: envelope") << QStringList() << admin(QStringLiteral("envelope"), 1234)
                                     << "envelope" << false;
    QTest::newRow("admin: not-json") << QStringList() << admin(QStringLiteral("not-json")) << "not-json" << false;
    QTest::newRow("admin: empty") << QStringList() << admin(QStringLiteral("empty")) << "empty" << false;
    QTest::newRow("admin: drop") << QStringList() << admin(QStringLiteral("drop")) << "drop" << false;
}

void TestPanelFaultsAndState::faults()
{
    QFETCH(QStringList, arguments);
    QFETCH(QJsonObject, adminFault);
    QFETCH(QString, expected);
    QFETCH(bool, bystanderHit);

    PanelSimProcess sim;
    // QFETCH made a local copy of the list, so appending the common flags does not alter the row's
    // data.
    QVERIFY2(sim.start(arguments << QStringLiteral("--quiet") << QStringLiteral("--style") << QStringLiteral("clean")), qPrintable(sim.errorString()));
    SimClient client(sim.baseUrl());
    // The fault has to be in place before the clock starts and before the first request to the
    // target, since most admin faults last for one request only.
    if (!adminFault.isEmpty())
        QCOMPARE(client.post(QStringLiteral("/__admin/faults"), adminFault).status, 200);

    // Started after the simulator is up and the fault is set, so the measured time covers the one
    // request and not the start of the process.
    QElapsedTimer clock;
    clock.start();
    const SimResponse response = client.get(kTarget);
    // The body is parsed for each kind of fault, but the outcome only matters for "not-json". Only
    // the error code is kept.
    const QJsonParseError::ParseError parse = [&] {
        QJsonParseError error;
        QJsonDocument::fromJson(response.body, &error);
        return error.error;
    }();

    if (expected == QLatin1String("delay")) {
        // There is a lower bound only, because a busy machine may take longer. Apart from being
        // late, the answer must be the normal one.
        QVERIFY(clock.elapsed() >= 400);
        QCOMPARE(response.status, 200);
        QVERIFY(response.data()[QStringLiteral("windows_version")].isString());
    } else if (expected == QLatin1String("http500")) {
        QCOMPARE(response.status, 500);
        QVERIFY(response.contentType.startsWith("text/html"));
        QVERIFY(response.body.contains("<html>"));
    } else if (expected == QLatin1String("envelope")) {
        // The failure is visible only inside the JSON: HTTP reports success, while the body
        // carries the chosen code and a message but no data.
        QCOMPARE(response.status, 200);
        QCOMPARE(response.json().value(QStringLiteral("code")).toInt(), 1234);
        QVERIFY(!response.message().isEmpty());
        QVERIFY(!response.json().contains(QStringLiteral("data")));
    } else if (expected == QLatin1String("not-json")) {
        QCOMPARE(response.status, 200);
        // An empty body would also fail to parse, so this check is what tells "not-json" apart
        // from "empty".
        QVERIFY(!response.body.isEmpty());
        QVERIFY(parse != QJsonParseError::NoError);
    } else if (expected == QLatin1String("empty")) {
        QCOMPARE(response.status, 200);
        QVERIFY(response.body.isEmpty());
    } else if (expected == QLatin1String("drop")) {
        // Status 0 means that no HTTP answer arrived at all, so the network error is the only sign
        // of what happened.
        QCOMPARE(response.status, 0);
        QVERIFY(response.error != QNetworkReply::NoError);
    } else {
        // Without this branch a misspelled expectation in the table would pass with nothing
        // checked.
        QFAIL("unknown expectation");
    }

    // Another path is affected only by a fault on every path.
    QCOMPARE(client.get(kBystander).status, bystanderHit ? 500 : 403);
    // A fault set for one request is gone afterwards.
    if (adminFault.contains(QStringLiteral("times")))
        QVERIFY(client.get(kTarget).data()[QStringLiteral("windows_version")].isString());
}

void TestPanelFaultsAndState::adminEndpoint()
{
    PanelSimProcess sim;
    // The simulator starts with one fault from the command line, to show that flags and the admin
    // endpoint work on the same list.
    QVERIFY2(sim.start({QStringLiteral("--quiet"), QStringLiteral("--style"), QStringLiteral("clean"), QStringLiteral("--fault"), kBystander + QStringLiteral("=empty")}),
             qPrintable(sim.errorString()));
    SimClient client(sim.baseUrl());
    const QString admin = QStringLiteral("/__admin/faults");

    const QJsonArray listed = client.get(admin).data().toArray();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first()[QStringLiteral("path")].toString(), kBystander);
    QCOMPARE(listed.first()[QStringLiteral("kind")].toString(), QStringLiteral("empty"));

    // This request and the two after it are well-formed JSON with invalid content and get 422: an
    // unknown kind, a path without a leading slash, and a delay without delay_ms. The expected
    // size of 2 further down proves that none of them was stored.
    QCOMPARE(client.post(admin, QJsonObject{{QStringLiteral("path"), kTarget},
                                            {QStringLiteral("kind"), QStringLiteral("melt")}})
                 .status,
             422);
    QCOMPARE(client.post(admin, QJsonObject{{QStringLiteral("path"), QStringLiteral("no-slash")},
                                            {QStringLiteral("kind"), QStringLiteral("drop")}})
                 .status,
             422);
    QCOMPARE(client.post(admin, QJsonObject{{QStringLiteral("path"), kTarget},
                                            {QStringLiteral("kind"), QStringLiteral("delay")}})
                 .status,
             422);
    // A body that is not JSON at all is told apart from invalid content by 400 instead of 422.
    QCOMPARE(client.postRaw(admin, "not json").status, 400);

    // Without "times" a fault stays until removed.
    QCOMPARE(client.post(admin, QJsonObject{{QStringLiteral("path"), kTarget},
                                            {QStringLiteral("kind"), QStringLiteral("http500")}})
                 .data().toArray().size(),
             2);
    // Asked twice on purpose: a fault that was used up by one request would let the second one
    // through with 200.
    QCOMPARE(client.get(kTarget).status, 500);
    QCOMPARE(client.get(kTarget).status, 500);
    // The kind "none" removes the fault for its path. The answer is the list that remains, which
    // shrinks from 2 to the one entry set by the flag.
    QCOMPARE(client.post(admin, QJsonObject{{QStringLiteral("path"), kTarget},
                                            {QStringLiteral("kind"), QStringLiteral("none")}})
                 .data().toArray().size(),
             1);
    QCOMPARE(client.get(kTarget).status, 200);

    // DELETE without a body empties the list, including the fault that came from the command line.
    // The bystander then gives its ordinary 403 again instead of an empty 200.
    QVERIFY(client.send("DELETE", admin).data().toArray().isEmpty());
    QCOMPARE(client.get(kBystander).status, 403);
}

void TestPanelFaultsAndState::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row breaks one thing only: here the path is fine and the kind is not, and in the next
    // row it is the other way round.
    QTest::newRow("unknown fault kind") << QStringList{QStringLiteral("--fault"), QStringLiteral("/x=melt")};
    QTest::newRow("fault without path") << QStringList{QStringLiteral("--fault"), QStringLiteral("x=drop")};
    QTest::newRow("delay without time") << QStringList{QStringLiteral("--fault"), QStringLiteral("/x=delay")};
    // Ports end at 65535, so 70000 is a valid number but not a usable port.
    QTest::newRow("port out of range") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")};
    // The flag expects the e-mail address and the password joined by a colon, as
    // statePersistsAcrossRestart() passes them.
    QTest::newRow("demo account without password")
        << QStringList{QStringLiteral("--demo-account"), QStringLiteral("me@mail.example")};
    QTest::newRow("stray argument") << QStringList{QStringLiteral("serve")};
    QTest::newRow("unknown style") << QStringList{QStringLiteral("--style"), QStringLiteral("laravel")};
}

void TestPanelFaultsAndState::badCommandLine()
{
    QFETCH(QStringList, arguments);
    PanelSimProcess sim;
    // No style or quiet flag is added here, so the row's arguments alone are responsible for the
    // refusal.
    QVERIFY(!sim.start(arguments));
    // Exit code 1 is for a bad command line and 2 for an unusable state file. The wording around
    // the number comes from PanelSimProcess, so changing it there breaks this test and
    // unusableStateFileIsLeftAlone().
    QVERIFY2(sim.errorString().contains(QStringLiteral("exited with code 1")), qPrintable(sim.errorString()));
}

void TestPanelFaultsAndState::statePersistsAcrossRestart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The "nested" directory does not exist yet, so the simulator has to create it before it can
    // save.
    const QString statePath = dir.filePath(QStringLiteral("nested/state.json"));
    const QStringList arguments{QStringLiteral("--quiet"), QStringLiteral("--style"), QStringLiteral("clean"), QStringLiteral("--state"), statePath,
                                QStringLiteral("--support-reply-ms"), QStringLiteral("60000")};
    const QString email = QStringLiteral("keeper@mail.example");
    const QString password = QStringLiteral("keep-me-safe-1");

    PanelSimProcess sim;
    QVERIFY2(sim.start(arguments), qPrintable(sim.errorString()));
    SimClient client(sim.baseUrl());
    QCOMPARE(client.post(QStringLiteral("/api/v1/passport/auth/register"),
                         QJsonObject{{QStringLiteral("email"), email},
                                     {QStringLiteral("password"), password},
                                     {QStringLiteral("device_id"), QStringLiteral("dev:abc")}})
                 .status,
             200);
    // The token is kept for use after the restart, where it must still be accepted without a new
    // login.
    const QString token = client.login(email, password);
    QVERIFY(!token.isEmpty());
    const QString tradeNo = client.post(QStringLiteral("/api/v1/user/order/save"),
                                        QJsonObject{{QStringLiteral("plan_id"), 1},
                                                    {QStringLiteral("period"), QStringLiteral("month_price")}})
                                .data().toString();
    QVERIFY(!tradeNo.isEmpty());
    QCOMPARE(client.post(QStringLiteral("/api/v1/user/ticket/save"),
                         QJsonObject{{QStringLiteral("subject"), QStringLiteral("发票")},
                                     {QStringLiteral("message"), QStringLiteral("需要发票")}})
                 .status,
             200);
    // The process is stopped before the file is read, so the test does not look at it while it may
    // still be written.
    sim.stop();

    // The file holds neither the password nor the bearer token, and only the owner reads it.
    const QByteArray saved = readFile(statePath);
    // This check has to come first: readFile() gives an empty array for a missing file, and the
    // two checks below would then pass without proving anything.
    QVERIFY(!saved.isEmpty());
    QVERIFY(!saved.contains(password.toUtf8()));
    // The same token is accepted after the restart, so the file must hold something that lets the
    // simulator recognise it without storing it in plain form.
    QVERIFY(!saved.contains(token.toUtf8()));
    // The mask keeps only the read bits for group and others, and the result must be empty. The
    // owner's own bits are not compared.
    QCOMPARE(QFile::permissions(statePath) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    QVERIFY2(sim.start(arguments), qPrintable(sim.errorString()));
    // A new client is made from baseUrl() after each start, because the address need not be the
    // same as before.
    SimClient restarted(sim.baseUrl());
    // Setting the old token instead of logging in is the point: it proves that the session itself
    // survived.
    restarted.setToken(token);
    QCOMPARE(restarted.get(QStringLiteral("/api/v1/user/checkLogin")).status, 200);
    const QJsonArray orders = restarted.get(QStringLiteral("/api/v1/user/order/fetch")).data().toArray();
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.first()[QStringLiteral("trade_no")].toString(), tradeNo);
    const QJsonArray tickets = restarted.get(QStringLiteral("/api/v1/user/ticket/fetch")).data().toArray();
    QCOMPARE(tickets.size(), 1);
    QCOMPARE(tickets.first()[QStringLiteral("subject")].toString(), QStringLiteral("发票"));
    // A temporary client does the login, so the password is tested separately from the old token
    // held by the other client.
    QVERIFY(!SimClient(sim.baseUrl()).login(email, password).isEmpty());
    QVERIFY(!SimClient(sim.baseUrl()).login(kDemoEmail, kDemoPassword).isEmpty());

    // A new demo password applies to the kept demo account.
    sim.stop();
    // The plus builds a new list and leaves the shared arguments unchanged. The state path is
    // therefore the same, and the demo account already exists in the file when the new password is
    // given.
    QVERIFY2(sim.start(arguments + QStringList{QStringLiteral("--demo-account"),
                                               kDemoEmail + QStringLiteral(":another-pass-9")}),
             qPrintable(sim.errorString()));
    SimClient demo(sim.baseUrl());
    // login() gives an empty token on refusal, so this shows that the old password stopped working
    // and was not merely joined by a second one.
    QVERIFY(demo.login(kDemoEmail, kDemoPassword).isEmpty());
    QVERIFY(!demo.login(kDemoEmail, QStringLiteral("another-pass-9")).isEmpty());
    QCOMPARE(demo.get(QStringLiteral("/api/v1/user/order/fetch")).data().toArray().size(), 2); // seeded history kept
}

void TestPanelFaultsAndState::unusableStateFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    // The rows fail at successively later stages: text cut off in the middle, valid JSON that is
    // not an object, an object of an unsupported version, and a supported version with an
    // incomplete account.
    QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"accounts\": [");
    QTest::newRow("a list") << QByteArray("[]");
    QTest::newRow("other version") << QByteArray("{\"version\": 99}");
    QTest::newRow("account without e-mail") << QByteArray("{\"version\": 1, \"accounts\": [{\"id\": 1}]}");
}

void TestPanelFaultsAndState::unusableStateFileIsLeftAlone()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString statePath = dir.filePath(QStringLiteral("state.json"));
    QVERIFY(writeFile(statePath, content));

    PanelSimProcess sim;
    // Refusing to start is the required behaviour. Starting with fresh data would sooner or later
    // save over a file that its owner might still repair.
    QVERIFY(!sim.start({QStringLiteral("--state"), statePath}));
    QVERIFY2(sim.errorString().contains(QStringLiteral("exited with code 2")), qPrintable(sim.errorString()));
    // Compared byte for byte, so even rewriting the same data in another layout would count as a
    // change.
    QCOMPARE(readFile(statePath), content);
}

void TestPanelFaultsAndState::quitsWhenStdinCloses()
{
    QProcess child;
    // QProcess is used directly because the test needs to control the child's standard input
    // itself.
    child.start(PanelSimProcess::executablePath(),
                {QStringLiteral("--quiet"), QStringLiteral("--exit-when-stdin-closes")});
    QVERIFY(child.waitForStarted(10000));
    // qWaitFor() keeps the event loop running, which QProcess needs to take in output, and waits
    // for a complete line so that a half-written number is not read.
    QVERIFY(QTest::qWaitFor([&] { return child.canReadLine(); }, 10000));
    // The first line of output must be a bare positive number; toUInt() turns any other text into
    // 0, which fails.
    QVERIFY(child.readLine().trimmed().toUInt() > 0);
    // Closing the write channel gives the child end-of-file on its standard input, just as it
    // would see if its parent process went away.
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(10000));
    // The exit status is checked before the code because the exit code means nothing after a
    // crash.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

// This macro defines main(), so each of the two test files has to be built as an executable of its
// own.
QTEST_GUILESS_MAIN(TestPanelFaultsAndState)
#include "tst_panel_faults_and_state.moc"
