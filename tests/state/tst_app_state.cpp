/*
 * Checks the version rules and the synchronous side of AppState: the app config map, the update
 * notice, and the selected node, plan and billing cycle. The states are built without any
 * services, so only values held in memory are involved. The tests call setters and count the
 * changed signal, so they fix how often listeners are told as well as what the state holds
 * afterwards.
 */
#include "state/app_state.h"
#include "state/version_rules.h"

#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

class TestAppState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows without a prompt normalize to 1.1.0-beta or to nothing. Both an older and a newer
    // version prompt, so what counts is being different, not being higher.
    void normalizeVersion_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("updateRequired");
        QTest::newRow("build metadata dropped") << "v1.1.0-beta+111" << "1.1.0-beta" << false;
        QTest::newRow("space joins with dash") << "1.1.0 beta" << "1.1.0-beta" << false;
        // The outer spaces, the V and the space after it go, the underscore becomes a dash and the
        // letters are lowered.
        QTest::newRow("upper-case V and padding") << "  V 1.1.0_BETA  " << "1.1.0-beta" << false;
        QTest::newRow("underscore and space runs") << "1.1.0 _ beta" << "1.1.0-beta" << false;
        QTest::newRow("older version still prompts") << "1.0.9" << "1.0.9" << true;
        QTest::newRow("newer version prompts") << "1.2.0" << "1.2.0" << true;
        QTest::newRow("empty shows nothing") << "" << "" << false;
        QTest::newRow("only metadata is empty") << "+5" << "" << false;
    }

    void normalizeVersion()
    {
        QFETCH(QString, input);
        QFETCH(QString, normalized);
        QFETCH(bool, updateRequired);
        QCOMPARE(VersionRules::normalizeVersion(input), normalized);
        QCOMPARE(VersionRules::clientUpdateRequired(input), updateRequired);
    }

    void updateNoticeFollowsConfigUntilDismissed()
    {
        AppState state({});
        QSignalSpy spy(&state, &AppState::changed);
        QVERIFY(!state.updateNoticeVisible());

        // Several values change in one call, yet listeners are told once. The link loses its
        // surrounding spaces and the null address reads as empty.
        state.applyAppConfig(ordered_json{{"ad_link_url", " https://ads.example/x "},
                                          {"windows_version", "1.0.9"},
                                          {"windows_download_url", nullptr}});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(state.adLinkUrl(), QStringLiteral("https://ads.example/x"));
        QCOMPARE(state.downloadUrl(), QString());
        // The notice depends on the version alone: it shows although there is no download address.
        QVERIFY(state.updateNoticeVisible());

        state.dismissUpdateNotice();
        state.dismissUpdateNotice();
        // One signal from the config and one from the first dismissal; the second dismissal
        // changes nothing.
        QCOMPARE(spy.count(), 2);
        QVERIFY(!state.updateNoticeVisible());
    }

    void appConfigChangesNotifyOnce()
    {
        AppState state({});
        QSignalSpy spy(&state, &AppState::changed);
        const ordered_json config{{"windows_version", 110}, {"extra", true}};
        state.applyAppConfig(config);
        QCOMPARE(state.latestVersion(), QStringLiteral("110")); // numbers keep their text form
        state.applyAppConfig(config);
        QCOMPARE(spy.count(), 1);
        // Clearing "110" is a real change, so this call does notify.
        state.applyAppConfig(ordered_json::array()); // not a map: every value counts as empty
        QCOMPARE(spy.count(), 2);
        QCOMPARE(state.latestVersion(), QString());
    }

    void selectionsNotifyOnlyOnChange()
    {
        AppState state({});
        QSignalSpy spy(&state, &AppState::changed);
        QVERIFY(!state.selectedNodeId().has_value());

        state.selectNode(QStringLiteral("7"));
        state.selectNode(QStringLiteral("7"));
        state.selectPlan(QString()); // already empty
        state.selectPlan(QStringLiteral("3"));
        state.selectPlan(QStringLiteral("3"));
        state.setBillingCycle(BillingCycle::monthly); // the default
        state.setBillingCycle(BillingCycle::yearly);
        state.setBillingCycleValue(42); // out of range: ignored
        // Node 7, plan 3 and the yearly cycle are the three changes; the other five calls leave
        // the state as it was.
        QCOMPARE(spy.count(), 3);
        QCOMPARE(state.selectedNodeIdText(), QStringLiteral("7"));
        QCOMPARE(state.selectedPlanId(), QStringLiteral("3"));
        QCOMPARE(state.billingCycle(), BillingCycle::yearly);
    }

    void listenersRunSynchronouslyInRegistrationOrder()
    {
        AppState state({});
        QStringList calls;
        // Reads the state from inside the handler: "first:a" shows that the new plan is stored
        // before the signal goes out.
        connect(&state, &AppState::changed, this, [&] { calls << QStringLiteral("first:") + state.selectedPlanId(); });
        connect(&state, &AppState::changed, this, [&] { calls << QStringLiteral("second"); });
        state.selectPlan(QStringLiteral("a"));
        QCOMPARE(calls, (QStringList{QStringLiteral("first:a"), QStringLiteral("second")}));
    }

    void disposeSilencesNotifications()
    {
        AppState state({});
        QSignalSpy spy(&state, &AppState::changed);
        state.dispose();
        // Setters may still be called after dispose; they just no longer reach listeners.
        state.selectPlan(QStringLiteral("x"));
        state.dismissUpdateNotice();
        QCOMPARE(spy.count(), 0);
        QVERIFY(state.isDisposed());
    }
};

QTEST_GUILESS_MAIN(TestAppState)
#include "tst_app_state.moc"
