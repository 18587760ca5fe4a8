/*
 * Runs AuthRepository and UserRepository against a panel fixture that gives prepared answers and
 * records the requests, with a memory store behind the TokenStore. init builds the whole chain
 * anew for each test or table row, and cleanup takes it down in reverse. A test sets the panel's
 * answer or the stored entries first, waits for the repository's coroutine with runSync, and then
 * checks what was stored and what was sent. The log test also replaces the global Qt message
 * handler for a while.
 */
#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/auth_repository.h"
#include "api/token_store.h"
#include "api/user_repository.h"
#include "memory_store.h"
#include "panel_fixture.h"
#include "storage/windows_file_key_value_store.h"

#include "run_sync.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

const ApiClientLimits shortLimits{2000ms, 400ms};

// The returned lambda is itself a coroutine and reads id from its closure, not from the coroutine
// frame. The function object must therefore stay alive until the task has finished.
TokenStore::HardwareIdSource hardwareId(std::optional<QString> id)
{
    return [id]() -> QCoro::Task<std::optional<QString>> { co_return id; };
}

// A Qt message handler is a plain function pointer and cannot carry state, so the captured lines
// have to live outside the test class.
QStringList capturedLog;

// Messages are not passed on to the previous handler, so nothing logged while this is installed
// appears in the test output.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedLog << message;
}

} // namespace

class TestAuthRepository : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    // The members from here on are declared in order of dependence, so even without cleanup they
    // would be destroyed from the repository back to the store.
    std::shared_ptr<MemoryStore> m_memory;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<PanelFixture> m_panel;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<AuthRepository> m_auth;

    void useBaseUrls(const QStringList &urls)
    {
        // The repository was built on the current client, which the next line destroys, so it has
        // to go first.
        m_auth.reset();
        m_client = std::make_unique<ApiClient>(*m_tokens, urls, shortLimits);
        m_auth = std::make_unique<AuthRepository>(*m_client, *m_tokens);
    }

    // Reads the store directly and not through TokenStore, so a test sees what was really written
    // and not a value held in memory.
    std::optional<QString> stored(const char *key) const { return m_memory->value(QString::fromLatin1(key)); }

private Q_SLOTS:
    void init()
    {
        m_memory = std::make_shared<MemoryStore>();
        // The fixed hardware id makes the device id predictable: registration expects it in the
        // request body, and the log test searches for it.
        m_tokens = std::make_unique<TokenStore>(m_memory, hardwareId(QStringLiteral("win:1a2b")));
        m_panel = std::make_unique<PanelFixture>();
        useBaseUrls({m_panel->baseUrl()});
    }

    void cleanup()
    {
        m_auth.reset();
        m_client.reset();
        m_panel.reset();
        m_tokens.reset();
        m_memory.reset();
    }

    void loginAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("token");   // stored token, or the failure message
        QTest::addColumn<QString>("email");   // stored e-mail, "<none>" when nothing was stored
        QTest::addColumn<bool>("fails");
        QTest::newRow("token, no e-mail: the typed one") << 200 << QByteArray("{\"data\":{\"auth_data\":\"tok\"}}") << "tok" << "Typed@X.cn" << false;
        // An e-mail in the answer wins over the typed one, so the spelling stored here is the
        // panel's, in lower case.
        QTest::newRow("e-mail as the panel writes it") << 200 << QByteArray("{\"data\":{\"auth_data\":\"tok\",\"email\":\"typed@x.cn\"}}")
                                                       << "tok" << "typed@x.cn" << false;
        // The number 0 is turned into the text "0" and accepted. Only null and empty text, in the
        // rows below, count as no token.
        QTest::newRow("numeric token 0 is a token") << 200 << QByteArray("{\"data\":{\"auth_data\":0}}") << "0" << "Typed@X.cn" << false;
        QTest::newRow("null token") << 200 << QByteArray("{\"data\":{\"auth_data\":null}}") << "未获取到登录凭证" << "<none>" << true;
        QTest::newRow("empty token") << 200 << QByteArray("{\"data\":{\"auth_data\":\"\"}}") << "未获取到登录凭证" << "<none>" << true;
        QTest::newRow("answer not an object") << 200 << QByteArray("{\"data\":[\"tok\"]}") << "登录响应无效" << "<none>" << true;
        QTest::newRow("empty answer") << 200 << QByteArray() << "登录响应无效" << "<none>" << true;
        QTest::newRow("wrong password") << 400 << QByteArray("{\"message\":\"邮箱或密码错误\"}") << "邮箱或密码错误" << "<none>" << true;
    }

    void loginAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, token);
        QFETCH(QString, email);
        QFETCH(bool, fails);
        m_panel->answerWith({status, "application/json", answer});
        // An older login is stored: its token must not go with the login request.
        runSync(m_tokens->save(QStringLiteral("old"), QStringLiteral("old@x"), QString(), false));

        try {
            // If login returns normally in a row that should fail, the check after it ends the
            // test. In the catch block the opposite check does the same for an unexpected failure.
            runSync(m_auth->login(QStringLiteral("Typed@X.cn"), QStringLiteral("pw"), true));
            QVERIFY(!fails);
            QCOMPARE(stored("auth_data"), std::optional<QString>(token));
            // The token is checked in the store and in the TokenStore, since later requests depend
            // on the one and the next start on the other.
            QCOMPARE(m_tokens->authData(), std::optional<QString>(token));
            QCOMPARE(stored("email"), std::optional<QString>(email));
            QCOMPARE(stored("account_password"), std::optional<QString>(QStringLiteral("pw")));
        } catch (const ApiException &error) {
            QVERIFY(fails);
            QCOMPARE(error.message(), token);
            // A failed login must leave the earlier one untouched, so the old token is still
            // stored.
            QCOMPARE(stored("auth_data"), std::optional<QString>(QStringLiteral("old")));
        }
        // These checks run for successful and failed rows alike, because the request looks the
        // same in both.
        const RecordedRequest &request = m_panel->requests.at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/api/v1/passport/auth/login"));
        QVERIFY(!request.hasHeader("authorization"));
        // The body is compared byte by byte, so the order of the keys matters, and the e-mail must
        // go out exactly as typed.
        QCOMPARE(m_panel->requests.at(0).body, QByteArray("{\"email\":\"Typed@X.cn\",\"password\":\"pw\"}"));
    }

    void registration_data()
    {
        QTest::addColumn<QString>("inviteCode");
        QTest::addColumn<QByteArray>("body");
        // Without an invite code the key is left out completely instead of being sent as empty
        // text.
        QTest::newRow("without invite code") << "" << QByteArray("{\"email\":\"a@b\",\"password\":\"pw\",\"device_id\":\"win:1a2b\"}");
        QTest::newRow("with invite code") << "INV1" << QByteArray("{\"email\":\"a@b\",\"password\":\"pw\",\"invite_code\":\"INV1\",\"device_id\":\"win:1a2b\"}");
    }

    void registration()
    {
        QFETCH(QString, inviteCode);
        QFETCH(QByteArray, body);
        m_panel->answerWith({200, "application/json", "{\"data\":{\"auth_data\":\"new\"}}"});
        runSync(m_auth->registerAccount(QStringLiteral("a@b"), QStringLiteral("pw"), inviteCode, false));
        QCOMPARE(m_panel->requests.at(0).path, QStringLiteral("/api/v1/passport/auth/register"));
        QCOMPARE(m_panel->requests.at(0).body, body);
        // Signed in at once; the password is not remembered.
        QCOMPARE(stored("auth_data"), std::optional<QString>(QStringLiteral("new")));
        // The last argument of registerAccount was false, so no password may reach the store,
        // although the token does.
        QCOMPARE(stored("account_password"), std::nullopt);
        QCOMPARE(stored("device_id"), std::optional<QString>(QStringLiteral("win:1a2b")));
    }

    void isLoggedIn_data()
    {
        QTest::addColumn<QString>("answer"); // "refused": no panel reachable
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("is_login 0") << "{\"data\":{\"is_login\":0}}" << 200 << false;
        QTest::newRow("is_login TRUE text") << "{\"data\":{\"is_login\":\"TRUE\"}}" << 200 << true;
        QTest::newRow("is_login other text") << "{\"data\":{\"is_login\":\"yes\"}}" << 200 << false;
        QTest::newRow("is_login false") << "{\"data\":{\"is_login\":false}}" << 200 << false;
        // A null is_login is no clear denial and keeps the login. Only 0, false and text other
        // than "true" in any case end it in these rows.
        QTest::newRow("is_login null") << "{\"data\":{\"is_login\":null}}" << 200 << true;
        QTest::newRow("is_login 2") << "{\"data\":{\"is_login\":2}}" << 200 << true;
        QTest::newRow("plain false") << "{\"data\":false}" << 200 << false;
        QTest::newRow("list") << "{\"data\":[]}" << 200 << true;
        QTest::newRow("text") << "{\"data\":\"x\"}" << 200 << true;
        QTest::newRow("empty body") << "" << 200 << true;
        QTest::newRow("403") << "" << 403 << false;
        // The HTTP status is 200, but the envelope code 401 is treated as a refusal, just like the
        // 403 above.
        QTest::newRow("envelope 401") << "{\"code\":401,\"message\":\"expired\"}" << 200 << false;
        // A server error, an unreadable answer or an unreachable panel says nothing about the
        // token. Treating these as a logout would sign users out at each outage.
        QTest::newRow("500 keeps the login") << "" << 500 << true;
        QTest::newRow("bad JSON keeps the login") << "<html>" << 200 << true;
        QTest::newRow("unreachable keeps the login") << "refused" << 0 << true;
    }

    void isLoggedIn()
    {
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(bool, loggedIn);
        // The entries are set after the TokenStore was built and no test line loads them, so
        // isLoggedIn has to read the stored token itself to send the header expected below.
        m_memory->entries = {{"auth_data", "tok"}, {"email", "a@b"}, {"remember_password", "0"}};
        if (answer == QLatin1String("refused"))
            useBaseUrls({refusedBaseUrl()});
        else
            m_panel->answerWith({status, "application/json", answer.toUtf8()});

        QCOMPARE(runSync(m_auth->isLoggedIn()), loggedIn);
        // The token in memory and the one in the store must agree: a refusal removes both, and any
        // other result keeps both.
        QCOMPARE(m_tokens->hasToken(), loggedIn);
        QCOMPARE(stored("auth_data").has_value(), loggedIn);
        // With the refused address nothing reaches the fixture, so there is no recorded request to
        // look at.
        if (answer != QLatin1String("refused")) {
            QCOMPARE(m_panel->requests.at(0).path, QStringLiteral("/api/v1/user/checkLogin"));
            QCOMPARE(m_panel->requests.at(0).header("authorization"), QByteArray("Bearer tok"));
        }
    }

    void isLoggedInWithoutTokenAsksNothing()
    {
        QVERIFY(!runSync(m_auth->isLoggedIn()));
        QVERIFY(m_panel->requests.empty());
    }

    void logoutKeepsRememberedCredentials()
    {
        m_memory->entries = {{"auth_data", "tok"}, {"email", "a@b"}, {"account_password", "pw"}, {"remember_password", "1"}, {"panel_base_url", "u"}};
        // The token is loaded first so that logout starts from a signed-in state and not from an
        // empty TokenStore.
        runSync(m_auth->loadPersistedToken());
        runSync(m_auth->logout());
        // Of the five entries only auth_data is removed. The e-mail, password and remember flag
        // stay for the next login, and so does the panel address.
        QCOMPARE(m_memory->keys(), (QStringList{"email", "account_password", "remember_password", "panel_base_url"}));
        QCOMPARE(m_tokens->password(), std::optional<QString>(QStringLiteral("pw")));
        // Logging out is purely local: the panel is not told.
        QVERIFY(m_panel->requests.empty());
    }

    void appConfig_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("config");
        // Comparing the dumped text shows both a changed key order and a lost null member, which a
        // check of single values could miss.
        QTest::newRow("object kept in order") << QByteArray("{\"data\":{\"windows_version\":\"1.2.0\",\"ad_link_url\":null}}")
                                              << QByteArray("{\"windows_version\":\"1.2.0\",\"ad_link_url\":null}");
        // Callers can rely on getting an object: a list or null in data becomes {} and not an
        // error.
        QTest::newRow("list gives an empty object") << QByteArray("{\"data\":[1]}") << QByteArray("{}");
        QTest::newRow("null gives an empty object") << QByteArray("{\"data\":null}") << QByteArray("{}");
    }

    void appConfig()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, config);
        // A token is in the store, so the last check means something: this request has to go out
        // without it.
        m_memory->entries = {{"auth_data", "tok"}};
        m_panel->answerWith({200, "application/json", answer});
        UserRepository users(*m_client);
        const ordered_json result = runSync(users.fetchAppConfig());
        QCOMPARE(QByteArray::fromStdString(result.dump()), config);
        QCOMPARE(m_panel->requests.at(0).path, QStringLiteral("/api/v1/client/app/getVersion"));
        QVERIFY(!m_panel->requests.at(0).hasHeader("authorization"));
    }

    void nothingLogsSecrets()
    {
        // Storage that fails everywhere makes the client report what it absorbs.
        m_memory->failWrites = StorageError::Kind::fileSystem;
        m_panel->answerWith({200, "application/json", "{\"data\":{\"auth_data\":\"SECRET-TOKEN\"}}"});
        capturedLog.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        try {
            // With failing writes the login may end in a StorageError. That is accepted here,
            // since only the logged lines matter.
            runSync(m_auth->login(QStringLiteral("a@b"), QStringLiteral("SECRET-PASSWORD"), true));
        } catch (const StorageError &) {
        }
        runSync(m_tokens->saveBaseUrl(QStringLiteral("https://SECRET-TOKEN.example")));
        runSync(m_auth->logout());
        runSync(m_tokens->deviceId());
        m_panel->answerWith({401, "application/json", "{\"message\":\"bad\"}"});
        runSync(m_auth->isLoggedIn());
        // The handler is global to the process, so the previous one is put back before the checks,
        // whose own output would otherwise be captured.
        qInstallMessageHandler(previous);

        // Without this check an empty log would pass, as the loop would have nothing to examine.
        QVERIFY(!capturedLog.isEmpty());
        // as_const keeps the range-based loop from detaching, and so copying, the shared Qt list.
        for (const QString &line : std::as_const(capturedLog)) {
            // The token, the password and the host name all contain SECRET, so one search covers
            // the three. The hardware id has no such mark and is searched for separately.
            QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("win:1a2b")), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestAuthRepository)
#include "tst_auth_repository.moc"
