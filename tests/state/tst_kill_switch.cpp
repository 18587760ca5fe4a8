// The kill switch choice: stored beside the theme, off unless stored "true",
// handed to the proxy controller, and shown only where a controller holds it.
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
    bool failReads = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failReads)
            throw StorageError(StorageError::Kind::fileSystem, "read failed");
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
    void theStoredChoiceIsLoaded_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("on");
        QTest::newRow("nothing stored: off") << std::optional<QString>() << false << false;
        QTest::newRow("on") << std::optional<QString>(QStringLiteral("true")) << false << true;
        QTest::newRow("off") << std::optional<QString>(QStringLiteral("false")) << false << false;
        QTest::newRow("garbage: off") << std::optional<QString>(QStringLiteral("yes please")) << false << false;
        QTest::newRow("unreadable store: off") << std::optional<QString>(QStringLiteral("true")) << true << false;
    }

    void theStoredChoiceIsLoaded()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, failing);
        QFETCH(bool, on);
        MemoryStore store;
        if (stored)
            store.values[kKey] = *stored;
        store.failReads = failing;
        SwitchPreference preference(store, kKey, false);
        SwitchingController controller;
        AppServices services;
        services.proxyController = &controller;
        services.killSwitchPreference = &preference;
        AppState state(services);
        runSync(state.loadKillSwitch());
        QCOMPARE(state.killSwitch(), on);
        // The controller hears of a change only: off is its default.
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

    void theControllerDecidesWhetherItShows()
    {
        SwitchingController controller;
        AppServices services;
        services.proxyController = &controller;
        AppState state(services);
        QVERIFY(state.killSwitchSupported());
        controller.supported = false;
        QVERIFY(!state.killSwitchSupported());
        QVERIFY(!state.networkHeld());
        controller.held = true;
        QVERIFY(state.networkHeld());
    }
};

QTEST_GUILESS_MAIN(TestKillSwitch)
#include "tst_kill_switch.moc"
