/*
 * Builds profiles from hand-written subscription and account JSON, then checks the merged fields
 * and the display texts derived from them. Each slot makes its own input, so the two share no
 * state and can run in any order.
 */
#include "models/user_profile.h"

#include <QTest>

using Json = nlohmann::ordered_json;

class TestUserProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void subscriptionWinsOverAccount()
    {
        // Numbers arrive here as an integer, a string and a fraction; each must still end up as a
        // qint64.
        const Json subscribe = {{"email", "sub@veyra.example"}, {"uuid", nullptr}, {"plan_id", "3"},
                                {"u", 100}, {"d", "50"}, {"transfer_enable", 1024.9}};
        const Json info = {{"email", "info@veyra.example"}, {"uuid", "abc-123"}, {"expired_at", 1700000000}};
        const UserProfile profile = UserProfile::fromSubscribeAndInfo(subscribe, info);
        QCOMPARE(profile.email, QStringLiteral("sub@veyra.example"));
        QCOMPARE(profile.uuid, QStringLiteral("abc-123")); // null in the subscription: the account's
        QCOMPARE(profile.planId, std::optional<qint64>(3));
        // No plan name is given, so the text is built from plan_id 3.
        QCOMPARE(profile.planName, std::optional<QString>(QStringLiteral("套餐 #3")));
        // u + d: 100 + "50" = 150.
        QCOMPARE(profile.usedBytes, qint64(150));
        // The fraction is dropped: rounding 1024.9 would give 1025.
        QCOMPARE(profile.totalBytes, qint64(1024));
        QCOMPARE(profile.expiredAt, std::optional<qint64>(1700000000));
        QCOMPARE(profile.displayName(), QStringLiteral("sub"));
    }

    void missingAndMalformedMembers()
    {
        // Neither argument is a JSON object, so every lookup must fall back instead of throwing.
        const UserProfile empty = UserProfile::fromSubscribeAndInfo(Json::array(), Json("x"));
        QCOMPARE(empty.email, QString());
        QCOMPARE(empty.uuid, QString());
        QVERIFY(!empty.planName);
        QCOMPARE(empty.displayName(), QStringLiteral("用户"));
        QCOMPARE(empty.expireDisplay(), QStringLiteral("长期有效"));

        const UserProfile named = UserProfile::fromSubscribeAndInfo(
            {{"plan", {{"name", "专业版"}}}, {"plan_id", 0}, {"email", "@odd"}, {"expired_at", 0}});
        QCOMPARE(named.planName, std::optional<QString>(QStringLiteral("专业版")));
        // Nothing precedes the @, so the whole address is shown instead of an empty name.
        QCOMPARE(named.displayName(), QStringLiteral("@odd"));
        // An expiry of 0 reads like a missing one, not as 1970.
        QCOMPARE(named.expireDisplay(), QStringLiteral("长期有效"));
    }
};

QTEST_GUILESS_MAIN(TestUserProfile)
#include "tst_user_profile.moc"
