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

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace AccountFixture;

namespace {

// A core that is running until it is stopped.
class RunningCore : public ProxyController
{
public:
    int stops = 0;
    bool running = true;

    QCoro::Task<ProxyStatus> start(const ServerNode &, QString, std::optional<QString>) override
    {
        running = true;
        co_return current();
    }
    QCoro::Task<ProxyStatus> stop() override
    {
        ++stops;
        running = false;
        co_return current();
    }
    QCoro::Task<ProxyStatus> status() override { co_return current(); }

private:
    ProxyStatus current() const
    {
        ProxyStatus status;
        status.running = running;
        if (running)
            status.startedAt = QDateTime::currentDateTime();
        return status;
    }
};

class FixedProfile : public UserRepository
{
public:
    using UserRepository::UserRepository;
    nlohmann::ordered_json subscribe = nlohmann::ordered_json::object();
    QCoro::Task<UserProfile> fetchProfile() override { co_return UserProfile::fromSubscribeAndInfo(subscribe); }
};

QString lastMessage(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.last().at(0).toString();
}

} // namespace

class TestProfileScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolveAdUri_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("address"); // empty: none
        QTest::newRow("bare host and path") << "promo.example.com/spring?id=1" << "https://promo.example.com/spring?id=1";
        QTest::newRow("blanks around") << "  https://ads.example/x  " << "https://ads.example/x";
        QTest::newRow("upper-case scheme kept") << "HTTP://ads.example/a" << "http://ads.example/a";
        QTest::newRow("plain http") << "http://127.0.0.1:8080/promo" << "http://127.0.0.1:8080/promo";
        QTest::newRow("scheme alone") << "https://" << "";
        QTest::newRow("no host") << "http:///promo" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("other scheme is no web address") << "javascript:alert(1)" << "";
    }

    void resolveAdUri()
    {
        QFETCH(QString, link);
        QFETCH(QString, address);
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
        controller.setOpener([&](const QUrl &url) {
            opened << url;
            return browserWorks;
        });
        QSignalSpy messages(&controller, &ProfileController::message);
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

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
        QVERIFY(!selector.hasValue() && !selector.hasError());

        users.subscribe = {{"email", "ann@x.example"}, {"plan", nullptr}, {"plan_id", 0}, {"transfer_enable", 0}, {"u", 5}};
        runSync(state.loadProfile());
        QVERIFY(selector.hasValue());
        QCOMPARE(selector.planName(), QStringLiteral("免费版"));
        QVERIFY(!selector.subscribed());
        QCOMPARE(selector.totalDisplay(), QStringLiteral("无限"));
        QCOMPARE(selector.usedPercent(), QStringLiteral("0.0%"));
        QCOMPARE(selector.expireDisplay(), QStringLiteral("长期有效"));
        QCOMPARE(selector.displayName(), QStringLiteral("ann"));
        const int afterLoad = changes.count();

        state.dismissUpdateNotice(); // another part of the state: no rebuild here
        QCOMPARE(changes.count(), afterLoad);

        users.subscribe = {{"plan_id", 2}, {"plan", {{"name", "标准版"}}}};
        runSync(state.loadProfile());
        QVERIFY(selector.subscribed());
        QCOMPARE(selector.planName(), QStringLiteral("标准版"));
    }

    void logoutStopsTheProxyAndClearsTheLogin()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("LOCALAPPDATA", home.path().toUtf8());
        PanelSimProcess sim;
        QVERIFY2(sim.start({QStringLiteral("--quiet")}), qPrintable(sim.errorString()));

        TokenStore tokens{std::shared_ptr<KeyValueStore>(defaultKeyValueStore()), fixedHardwareId()};
        ApiClient api(tokens, {sim.baseUrl()});
        AuthRepository auth(api, tokens);
        RunningCore core;
        AppServices services;
        services.authRepository = &auth;
        services.proxyController = &core;
        services.tokenStore = &tokens;
        AppState state(services);
        runSync(auth.login(kDemoEmail, kDemoPassword, false));
        runSync(state.syncProxyStatus());
        QVERIFY(state.connected());

        const auto stored = [](const char *key) {
            const std::unique_ptr<KeyValueStore> file = defaultKeyValueStore();
            return runSync(file->read(QString::fromLatin1(key)));
        };
        QVERIFY(stored("auth_data").has_value());
        QCOMPARE(stored("email"), std::optional<QString>(kDemoEmail));

        Router router(nullptr);
        router.pushAndClear(QStringLiteral("/"));
        router.replace(QStringLiteral("/main"));
        router.push(QStringLiteral("/profile/ticket"));
        ProfileController controller;
        controller.setState(&state);
        controller.setRouter(&router);
        QSignalSpy busy(&controller, &ProfileController::loggingOutChanged);
        runSync(controller.logoutTask());

        QCOMPARE(core.stops, 1);
        QVERIFY(!state.connected());
        QVERIFY(!state.proxyTickerActive());
        QVERIFY(!stored("auth_data"));
        QVERIFY(!stored("email"));
        QVERIFY(!stored("account_password"));
        QVERIFY(!tokens.hasToken());
        QCOMPARE(router.stack(), QStringList{QStringLiteral("/login")});
        QVERIFY(!router.pop()); // back cannot return into the account
        QCOMPARE(busy.count(), 2);
        QVERIFY(!controller.loggingOut());
    }
};

QTEST_MAIN(TestProfileScreen)
#include "tst_profile_screen.moc"
