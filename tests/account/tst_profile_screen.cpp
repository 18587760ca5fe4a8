// The profile screen's logic without a window: the account snapshot, the
// advertisement link, copying the user id and signing out.
#include "api/user_repository.h"
#include "app/router.h"
#include "screens/profile_controller.h"
#include "screens/profile_selectors.h"
#include "services/proxy_controller.h"
#include "state/app_state.h"
#include "storage/windows_file_key_value_store.h"

#include "account_fixture.h"
#include "panel_sim_process.h"
#include "run_sync.h"

#include "app/message_bar.h"

#include <QClipboard>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace AccountFixture;

namespace {

// A core that is running until it is stopped. A stop can take its time, and
// can fail with the core still running or with the core gone all the same.
class RunningCore : public ProxyController
{
public:
    // Both failures throw the same exception; they differ in what status() reports afterwards, and
    // that decides whether the sign-out may go on.
    enum class StopFailure { none, coreStillRuns, coreGoneAnyway };
    int stops = 0;
    bool running = true;
    // Zero lets stop() finish without suspending. A positive value keeps the sign-out waiting in
    // the event loop, so a test can act in the meantime.
    std::chrono::milliseconds stopTakes{0};
    StopFailure stopFailure = StopFailure::none;

    QCoro::Task<ProxyStatus> start(const ServerNode &, QString, std::optional<QString>) override
    {
        running = true;
        co_return current();
    }
    QCoro::Task<ProxyStatus> stop() override
    {
        // Counted before any wait or failure, so the number is that of requests to stop, whatever
        // became of them.
        ++stops;
        if (stopTakes.count() > 0)
            co_await QCoro::sleepFor(stopTakes);
        if (stopFailure != StopFailure::none) {
            // Set before the throw, so a status() call after the failure reports the true state of
            // the core: running for coreStillRuns, stopped for coreGoneAnyway.
            running = stopFailure == StopFailure::coreStillRuns;
            throw ProxyException(QStringLiteral("CORE_STOP_FAILED"), QStringLiteral("停止代理失败"), QStringLiteral("kill refused"));
        }
        running = false;
        co_return current();
    }
    QCoro::Task<ProxyStatus> status() override { co_return current(); }

private:
    ProxyStatus current() const
    {
        ProxyStatus status;
        status.running = running;
        // A stopped core has no start time, so the field stays unset.
        if (running)
            status.startedAt = QDateTime::currentDateTime();
        return status;
    }
};

class FixedProfile : public UserRepository
{
public:
    using UserRepository::UserRepository;
    // Parsed anew on each fetch, so a test changes the profile by assigning this and loading
    // again.
    nlohmann::ordered_json subscribe = nlohmann::ordered_json::object();
    QCoro::Task<UserProfile> fetchProfile() override { co_return UserProfile::fromSubscribeAndInfo(subscribe); }
};

// Signed in to the simulator with a running core, on the main route.
struct SignedIn
{
    // Members are built in the order of their declaration, not of this list. sim, which is not
    // listed, already exists when the initializer of api starts it and asks for its address.
    SignedIn()
        : tokens{std::shared_ptr<KeyValueStore>(defaultKeyValueStore()), fixedHardwareId()}
        , api(tokens, {startedSim(sim).baseUrl()})
        , auth(api, tokens)
        , state(services())
        , router(nullptr)
    {
        runSync(auth.login(kDemoEmail, kDemoPassword, false));
        // Makes the state take over that the core is running; without it the state would not count
        // as connected and the checks after a sign-out would prove little.
        runSync(state.syncProxyStatus());
        // The route is replaced, not pushed on top, so the stack ends as /main alone.
        router.pushAndClear(QStringLiteral("/"));
        router.replace(QStringLiteral("/main"));
    }

    // A constructor cannot use QVERIFY, which returns from a test function, so a simulator that
    // does not start ends the process. The reference is passed back so that the call fits into the
    // initializer of api.
    static PanelSimProcess &startedSim(PanelSimProcess &sim)
    {
        if (!sim.start({QStringLiteral("--quiet")}))
            qFatal("panel-sim: %s", qPrintable(sim.errorString()));
        return sim;
    }
    // Called while state is being built. It takes the addresses of auth, core and tokens, which
    // must therefore stay declared before state.
    AppServices services()
    {
        AppServices result;
        result.authRepository = &auth;
        result.proxyController = &core;
        result.tokenStore = &tokens;
        return result;
    }
    // Opens a new store for each read, so the answer comes from what was written to storage and
    // not from what rig.tokens holds in memory. A key that is gone gives no value.
    std::optional<QString> stored(const char *key) const
    {
        const std::unique_ptr<KeyValueStore> file = defaultKeyValueStore();
        return runSync(file->read(QString::fromLatin1(key)));
    }

    // The order of these members is part of the setup: each is built from the ones above it. On
    // destruction the state goes before the services it points to, and the simulator goes last.
    PanelSimProcess sim;
    TokenStore tokens;
    ApiClient api;
    AuthRepository auth;
    RunningCore core;
    AppState state;
    Router router;
};

QString lastMessage(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

} // namespace

class TestProfileScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before the first SignedIn is created, so the default store writes into the temporary
        // folder and leaves the real user's login alone.
        qputenv("LOCALAPPDATA", m_home.path().toUtf8()); // the login is stored here
    }

    void resolveAdUri_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("address"); // empty: none
        QTest::newRow("bare host and path") << "promo.example.com/spring?id=1" << "https://promo.example.com/spring?id=1";
        QTest::newRow("blanks around") << "  https://ads.example/x  " << "https://ads.example/x";
        // QUrl keeps schemes in lower case, so HTTP comes out as http. What is kept is the choice
        // of http, which is not raised to https.
        QTest::newRow("upper-case scheme kept") << "HTTP://ads.example/a" << "http://ads.example/a";
        QTest::newRow("plain http") << "http://127.0.0.1:8080/promo" << "http://127.0.0.1:8080/promo";
        QTest::newRow("scheme alone") << "https://" << "";
        // With three slashes the host is empty and promo is the path, so there is nowhere to go.
        QTest::newRow("no host") << "http:///promo" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("other scheme is no web address") << "javascript:alert(1)" << "";
    }

    void resolveAdUri()
    {
        QFETCH(QString, link);
        QFETCH(QString, address);
        // The function gives no value for an unusable link; the test maps that to an empty string
        // to compare it with the address column.
        const auto url = ProfileController::_resolveAdUri(link);
        QCOMPARE(url ? url->toString() : QString(), address);
        if (url) {
            const QString scheme = url->scheme();
            QVERIFY(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        }
    }

    void adLinkOpensOrIsCopied()
    {
        ProfileController controller;
        QList<QUrl> opened;
        bool browserWorks = true;
        // Stands in for the browser. It captures browserWorks by reference, so changing the
        // variable later changes the answer of the opener already installed.
        controller.setOpener([&](const QUrl &url) {
            opened << url;
            return browserWorks;
        });
        QSignalSpy messages(&controller, &ProfileController::message);
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

        // The blanks matter twice: they are trimmed for the address that is opened, but the
        // clipboard check further down expects the link with them, as configured.
        controller.openAd(QStringLiteral(" promo.example.com/a "));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://promo.example.com/a"))});
        QCOMPARE(messages.count(), 0);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

        browserWorks = false; // the link as configured goes to the clipboard
        controller.openAd(QStringLiteral(" promo.example.com/a "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" promo.example.com/a "));
        QCOMPARE(lastMessage(messages), QStringLiteral("已复制广告链接，请在浏览器打开"));

        opened.clear();
        controller.openAd(QStringLiteral("https://")); // no address: copied, not opened
        QVERIFY(opened.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://"));
        // One message came from the browser that failed and one from the link without a host; the
        // successful opening added none.
        QCOMPARE(messages.count(), 2);

        controller.openAd(QString()); // no link: the banner does nothing
        QVERIFY(opened.isEmpty());
        QCOMPARE(messages.count(), 2);
    }

    void copiesTheUserId()
    {
        ProfileController controller;
        QSignalSpy messages(&controller, &ProfileController::message);
        controller.copyUuid(QStringLiteral("5f0c-uuid"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("5f0c-uuid"));
        QCOMPARE(lastMessage(messages), QStringLiteral("已复制 ID"));
    }

    void profileSnapshot()
    {
        Session session{QString()};
        FixedProfile users(session.api);
        AppServices services;
        services.userRepository = &users;
        AppState state(services);
        ProfileSelector selector;
        selector.setState(&state);
        QSignalSpy changes(&selector, &ProfileSelector::valueChanged);
        // Before the first load there is neither a value nor an error, so a screen can tell
        // waiting from failure.
        QVERIFY(!selector.hasValue() && !selector.hasError());

        // A null plan with plan_id 0 is the free plan, and a total of 0 is unlimited. With 5 bytes
        // used, the percentage has to be 0.0% and not a division by zero. No expiry is given,
        // which reads as valid for good.
        users.subscribe = {{"email", "ann@x.example"}, {"plan", nullptr}, {"plan_id", 0}, {"transfer_enable", 0}, {"u", 5}};
        runSync(state.loadProfile());
        QVERIFY(selector.hasValue());
        QCOMPARE(selector.planName(), QStringLiteral("免费版"));
        QVERIFY(!selector.subscribed());
        QCOMPARE(selector.totalDisplay(), QStringLiteral("无限"));
        QCOMPARE(selector.usedPercent(), QStringLiteral("0.0%"));
        QCOMPARE(selector.expireDisplay(), QStringLiteral("长期有效"));
        QCOMPARE(selector.displayName(), QStringLiteral("ann"));
        // Loading may signal more than once, so the count so far is the baseline, not a fixed
        // number.
        const int afterLoad = changes.count();

        state.dismissUpdateNotice(); // another part of the state: no rebuild here
        QCOMPARE(changes.count(), afterLoad);

        // This answer has a plan but no email or traffic figures, so it also shows that a load
        // replaces the earlier plan and copes with a shorter answer.
        users.subscribe = {{"plan_id", 2}, {"plan", {{"name", "标准版"}}}};
        runSync(state.loadProfile());
        QVERIFY(selector.subscribed());
        QCOMPARE(selector.planName(), QStringLiteral("标准版"));
    }

    void logoutStopsTheProxyAndClearsTheLogin()
    {
        SignedIn rig;
        // Puts a page above /main, so the final stack shows that the sign-out clears everything
        // and does not just replace the top page.
        rig.router.push(QStringLiteral("/profile/ticket"));
        ProfileController controller;
        controller.setState(&rig.state);
        controller.setRouter(&rig.router);
        QList<bool> busy;
        // The flag is up only while the sign-out runs and is down again when runSync() returns, so
        // it is recorded at each change of state.
        connect(&rig.state, &AppState::changed, this, [&] { busy << rig.state.loggingOut(); });
        runSync(controller.logoutTask());

        QCOMPARE(rig.core.stops, 1);
        QVERIFY(!rig.state.connected());
        QVERIFY(!rig.state.proxyTickerActive());
        // Checks the stored login and, below, the token in memory separately; clearing just one
        // would leave the user signed in now or after a restart.
        QVERIFY(!rig.stored("auth_data"));
        QVERIFY(!rig.stored("email"));
        QVERIFY(!rig.stored("account_password"));
        QVERIFY(!rig.tokens.hasToken());
        QCOMPARE(rig.router.stack(), QStringList{QStringLiteral("/login")});
        QVERIFY(!rig.router.pop()); // back cannot return into the account
        QVERIFY(busy.contains(true));
        QVERIFY(!rig.state.loggingOut());
        QVERIFY(!MessageBar::instance()->shown());
    }

    // The user switches to another page while the core stops: the screen and
    // its controller are gone, the sign-out still ends on the login screen.
    void logoutOutlivesTheScreen()
    {
        SignedIn rig;
        // Long enough for the controller to be deleted while the sign-out is still waiting for the
        // core.
        rig.core.stopTakes = std::chrono::milliseconds(300);
        auto *controller = new ProfileController;
        controller->setState(&rig.state);
        controller->setRouter(&rig.router);
        // logout() returns while the work goes on. The flag checked next is already set, and it is
        // what makes the second press do nothing.
        controller->logout();
        QVERIFY(rig.state.loggingOut());
        controller->logout(); // a second press while it runs does nothing
        // From here on the rest of the sign-out has to manage without the controller; touching it
        // after the wait would use freed memory.
        delete controller;
        rig.router.push(QStringLiteral("/profile/orders"));

        // Polls while the event loop runs, so the stop can finish. The page pushed in the meantime
        // has to be gone as well.
        QTRY_COMPARE(rig.router.stack(), QStringList{QStringLiteral("/login")});
        QCOMPARE(rig.core.stops, 1);
        QVERIFY(!rig.tokens.hasToken());
        QVERIFY(!rig.state.loggingOut());
    }

    // A stop that fails is said in the window's message bar; the login stays
    // while the core still runs.
    void failedStopIsShown_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("signedOut");
        // If the core still runs, the user stays signed in; if it is gone although stop() threw,
        // the sign-out is completed. The message appears in both cases.
        QTest::newRow("core still runs") << int(RunningCore::StopFailure::coreStillRuns) << false;
        QTest::newRow("core gone all the same") << int(RunningCore::StopFailure::coreGoneAnyway) << true;
    }

    void failedStopIsShown()
    {
        QFETCH(int, failure);
        QFETCH(bool, signedOut);
        SignedIn rig;
        // The enum travels through the data table as an int, so it is converted back here.
        rig.core.stopFailure = RunningCore::StopFailure(failure);
        // The bar is shared by the whole process. A message left by an earlier test would satisfy
        // shown() without this sign-out having said anything.
        MessageBar::instance()->hide();
        ProfileController controller;
        controller.setState(&rig.state);
        controller.setRouter(&rig.router);
        runSync(controller.logoutTask());

        QVERIFY(MessageBar::instance()->shown());
        QVERIFY2(MessageBar::instance()->text().contains(QStringLiteral("停止代理失败")), qPrintable(MessageBar::instance()->text()));
        // One flag decides the token in memory, the stored login and the route, which must change
        // together: all kept or all cleared.
        QCOMPARE(rig.tokens.hasToken(), !signedOut);
        QCOMPARE(rig.stored("auth_data").has_value(), !signedOut);
        QCOMPARE(rig.router.stack(), signedOut ? QStringList{QStringLiteral("/login")} : QStringList{QStringLiteral("/main")});
        // Here signedOut also matches the core: it is false exactly when the core is still
        // running.
        QCOMPARE(rig.state.connected(), !signedOut); // shown as it is
        if (!signedOut)
            QVERIFY(MessageBar::instance()->text().contains(QStringLiteral("代理仍在运行")));
        // The flag has to fall in the failed case too, or the user could not try to sign out
        // again.
        QVERIFY(!rig.state.loggingOut());
    }
};

QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
