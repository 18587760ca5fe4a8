/*
 * Drives the login form's controller through real repositories against a simulated panel running
 * as its own process. The panel and the home directory are set up once, and each test then builds
 * a fresh session over them. Sessions therefore share what was stored on disk and what the panel
 * remembers, but no objects in memory. A test fills the form through properties, as QML would,
 * runs the submit task to its end and reads the outcome from the succeeded and message signals.
 */
#include "api/api_client.h"
#include "api/auth_repository.h"
#include "api/token_store.h"
#include "screens/login_controller.h"
#include "storage/windows_file_key_value_store.h"

#include "panel_sim_process.h"
#include "run_sync.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kDemoEmail = QStringLiteral("demo@veyra.example");
const QString kDemoPassword = QStringLiteral("veyra-demo-2026");

} // namespace

class TestLoginController : public QObject
{
    Q_OBJECT

    PanelSimProcess m_panel;
    // Stands in for the user's application data directory for the whole run, so stored credentials
    // pass from one session to the next and are deleted at the end.
    QTemporaryDir m_home;

    // A fresh client, credential store and repository over the simulator.
    struct Session
    {
        // The order matters: members are destroyed from the last to the first, so the controller
        // goes before the repository and token store it was given as raw pointers, and the client
        // before the store it was built on.
        std::unique_ptr<TokenStore> tokens;
        std::unique_ptr<ApiClient> client;
        std::unique_ptr<AuthRepository> auth;
        LoginController controller;
    };
    // Returned by pointer, because the controller is a QObject and cannot be moved.
    std::unique_ptr<Session> session()
    {
        auto s = std::make_unique<Session>();
        // Opens the default store anew each time, so what a later session finds must have been
        // saved and not just kept in memory.
        s->tokens = std::make_unique<TokenStore>(std::shared_ptr<KeyValueStore>(defaultKeyValueStore()));
        s->client = std::make_unique<ApiClient>(*s->tokens, QStringList{m_panel.baseUrl()});
        s->auth = std::make_unique<AuthRepository>(*s->client, *s->tokens);
        s->controller.setServices(s->auth.get(), s->tokens.get());
        s->controller.setBuildInviteCode(QString());
        return s;
    }

private Q_SLOTS:
    // When a check here fails, Qt Test skips all the test functions, so none runs without a home
    // directory or a panel.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Must come before the first session, as the store is to land in the temporary directory
        // and not in the user's own.
        qputenv("LOCALAPPDATA", m_home.path().toUtf8());
        // Answers worded as PHP panels word them.
        QVERIFY(m_panel.start({QStringLiteral("--quiet"), QStringLiteral("--style"), QStringLiteral("realistic")}));
    }

    // Each bad address breaks one rule: a dot after the @, a single @, no blanks, not empty.
    void validEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "a@b.cn" << true;
        QTest::newRow("no dot after @") << "user@example" << false;
        QTest::newRow("two @") << "a@b@c.cn" << false;
        QTest::newRow("blank inside") << "a b@c.cn" << false;
        QTest::newRow("empty") << "" << false;
    }
    void validEmail()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(LoginController::validEmail(email), valid);
    }

    // Each row passes the other checks, so that a single rule can refuse it. In the last one the
    // password has exactly 8 letters and differs from the confirmation in the final one.
    void refusedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("registerMode");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad e-mail") << "demo@veyra" << kDemoPassword << false << "" << "请输入有效的邮箱地址";
        QTest::newRow("7 characters") << kDemoEmail << "1234567" << false << "" << "密码至少 8 位";
        QTest::newRow("confirmation differs") << kDemoEmail << "abcdefgh" << true << "abcdefgx" << "两次输入的密码不一致";
    }
    void refusedBeforeAnyRequest()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, registerMode);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        auto s = session();
        auto &c = s->controller;
        c.setProperty("email", email);
        c.setProperty("password", password);
        c.setProperty("registerMode", registerMode);
        c.setProperty("confirm", confirm);
        QSignalSpy messages(&c, &LoginController::message);
        runSync(c.submitTask());
        // Exactly one message: a refused form stops at the first failed check and does not report
        // twice.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), message);
        // The flag must be down again, or the form would ignore the next attempt.
        QVERIFY(!c.submitting());
    }

    void signsInWithTrimmedEmail()
    {
        auto s = session();
        auto &c = s->controller;
        // Blanks around the address are removed before sending and before saving, so the stored
        // e-mail equals kDemoEmail below.
        c.setProperty("email", QStringLiteral("  ") + kDemoEmail + QStringLiteral(" "));
        c.setProperty("password", kDemoPassword);
        // Set before submitting, because the stored choice decides what the next form is filled
        // with.
        c.setProperty("rememberPassword", false);
        QSignalSpy succeeded(&c, &LoginController::succeeded);
        QSignalSpy messages(&c, &LoginController::message);
        runSync(c.submitTask());
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(messages.count(), 0);
        QVERIFY(s->tokens->hasToken());
        QCOMPARE(s->tokens->email().value_or(QString()), kDemoEmail);
        QVERIFY(!c.submitting());

        // A later form fills the e-mail but not the password: the user chose not to remember it.
        auto next = session();
        // This controller has seen no input, so its e-mail comes from the saved credentials alone.
        runSync(next->controller.restoreSavedCredentials());
        QCOMPARE(next->controller.property("email").toString(), kDemoEmail);
        QCOMPARE(next->controller.property("password").toString(), QString());
        QCOMPARE(next->controller.property("rememberPassword").toBool(), false);
    }

    void panelRefusalShowsItsMessage_data()
    {
        // The panel refuses with HTTP 500 and {"message"}, written with \u escapes.
        QTest::addColumn<bool>("registerMode");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("inviteCode");
        QTest::addColumn<QString>("message");
        // Eight blanks: not trimmed, so they are sent.
        QTest::newRow("wrong password") << false << kDemoEmail << "        " << "" << "邮箱或密码错误";
        // The password is long enough to pass the local checks, so the refusal comes from the
        // panel.
        QTest::newRow("e-mail taken") << true << kDemoEmail << "another-pass-1" << "" << "该邮箱已被注册";
        // An address no other test uses, which leaves the invite code as the reason for the
        // refusal.
        QTest::newRow("unknown invite code") << true << "invitee@veyra.example" << "another-pass-1" << "NO-SUCH-CODE" << "邀请码无效";
    }
    void panelRefusalShowsItsMessage()
    {
        QFETCH(bool, registerMode);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, inviteCode);
        QFETCH(QString, message);
        auto s = session();
        auto &c = s->controller;
        c.setProperty("registerMode", registerMode);
        c.setProperty("email", email);
        c.setProperty("password", password);
        // Equal in every row, so that the local confirmation check cannot answer before the panel
        // does.
        c.setProperty("confirm", password);
        c.setProperty("inviteCode", inviteCode);
        QSignalSpy messages(&c, &LoginController::message);
        QSignalSpy succeeded(&c, &LoginController::succeeded);
        runSync(c.submitTask());
        QCOMPARE(succeeded.count(), 0);
        QCOMPARE(messages.count(), 1);
        // The text must arrive decoded and unchanged, with no prefix of the client's own.
        QCOMPARE(messages.first().first().toString(), message);
        QVERIFY(!c.submitting());
    }

    void submitWhileSubmittingDoesNothing()
    {
        auto s = session();
        auto &c = s->controller;
        c.setProperty("email", kDemoEmail);
        c.setProperty("password", kDemoPassword);
        QSignalSpy succeeded(&c, &LoginController::succeeded);
        // Starts the request and returns. The flag is checked before any event is processed, so it
        // must be raised at once, not when the answer comes.
        c.submit();
        QVERIFY(c.submitting());
        runSync(c.submitTask()); // ignored: a request is running
        // wait() returns true just for a signal that arrives while it waits, so the first sign-in
        // must still be open at this point. One success in total shows that the second submit
        // started nothing.
        QVERIFY(succeeded.wait(5000));
        QCOMPARE(succeeded.count(), 1);
    }

    // The address must be new to the panel, which remembers accounts while it runs; registering it
    // in an earlier test would turn this into the "already registered" refusal.
    void registersNewAccount()
    {
        auto s = session();
        auto &c = s->controller;
        c.setProperty("registerMode", true);
        c.setProperty("email", QStringLiteral("new-user@veyra.example"));
        c.setProperty("password", QStringLiteral("correct horse"));
        c.setProperty("confirm", QStringLiteral("correct horse"));
        QSignalSpy succeeded(&c, &LoginController::succeeded);
        runSync(c.submitTask());
        QCOMPARE(succeeded.count(), 1);
        // Registering leaves a token as signing in does, with no second step by the user.
        QVERIFY(s->tokens->hasToken());
    }
};

QTEST_GUILESS_MAIN(TestLoginController)
#include "tst_login_controller.moc"
