// The kill switch choice: handed to the proxy controller when loaded or
// changed, and shown only where a controller holds it.
#include "services/proxy_controller.h"
#include "state/app_state.h"
#include "state/switch_preference.h"
#include "storage/key_value_store.h"
#include "storage/storage_error.h"

#include <QTest>

#include "run_sync.h"

#include <map>

namespace {

const QString kKey = QStringLiteral("kill_switch");

class MemoryStore : public KeyValueStore
{
public:
    std::map<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto found = values.find(key);
        co_return found == values.end() ? std::nullopt : std::optional<QString>(found->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values[key] = value;
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.erase(key);
        co_return;
    }
};

// Remembers what it was told; holds the block when told to.
class SwitchingController : public ProxyController
{
public:
    bool supported = true;
    std::optional<bool> told;
    bool held = false;

    QCoro::Task<ProxyStatus> start(const ServerNode &, QString, std::optional<QString>) override { co_return ProxyStatus{}; }
    QCoro::Task<ProxyStatus> stop() override { co_return ProxyStatus{}; }
    QCoro::Task<ProxyStatus> status() override { co_return ProxyStatus{}; }
    bool killSwitchSupported() const override { return supported; }
    void setKillSwitch(bool on) override { told = on; }
    bool networkHeld() const override { return held; }
};

} // namespace

class TestKillSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the stored text reads as is the preference's own affair (its own
    // test); here: the loaded choice reaches the controller, and only a
    // change does (off is the controller's default).
    void theLoadedChoiceReachesTheController_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("stored on") << true;
        QTest::newRow("stored off") << false;
    }

    void theLoadedChoiceReachesTheController()
    {
        QFETCH(bool, on);
        MemoryStore store;
        store.values[kKey] = on ? QStringLiteral("true") : QStringLiteral("false");
        SwitchPreference preference(store, kKey, false);
        SwitchingController controller;
        AppServices services;
        services.proxyController = &controller;
        services.killSwitchPreference = &preference;
        AppState state(services);
        runSync(state.loadKillSwitch());
        QCOMPARE(state.killSwitch(), on);
        QCOMPARE(controller.told.value_or(false), on);
    }

    void aChoiceIsStoredAndHandedOn()
    {
        MemoryStore store;
        SwitchPreference preference(store, kKey, false);
        SwitchingController controller;
        AppServices services;
        services.proxyController = &controller;
        services.killSwitchPreference = &preference;
        AppState state(services);
        runSync(state.setKillSwitch(true));
        QVERIFY(state.killSwitch());
        QCOMPARE(controller.told, std::optional<bool>(true));
        QCOMPARE(store.values[kKey], QStringLiteral("true"));
        runSync(state.setKillSwitch(false));
        QCOMPARE(controller.told, std::optional<bool>(false));
        QCOMPARE(store.values[kKey], QStringLiteral("false"));
    }

    // The switch and the held notice exist only where a controller holds the
    // block: not without a controller at all, nor with one that cannot.
    void theSwitchShowsOnlyWhereAControllerHoldsIt_data()
    {
        QTest::addColumn<bool>("withController");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("held");
        QTest::newRow("no controller") << false << true << true;
        QTest::newRow("a controller without it") << true << false << false;
        QTest::newRow("a controller that holds it, open") << true << true << false;
        QTest::newRow("a controller that holds it, held") << true << true << true;
    }

    void theSwitchShowsOnlyWhereAControllerHoldsIt()
    {
        QFETCH(bool, withController);
        QFETCH(bool, supported);
        QFETCH(bool, held);
        SwitchingController controller;
        controller.supported = supported;
        controller.held = held;
        AppServices services;
        if (withController)
            services.proxyController = &controller;
        AppState state(services);
        QCOMPARE(state.killSwitchSupported(), withController && supported);
        QCOMPARE(state.networkHeld(), withController && held);
    }
};

QTEST_GUILESS_MAIN(TestKillSwitch)
#include "tst_kill_switch.moc"
