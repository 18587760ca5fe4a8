// The account models built from panel JSON: missing, text and out-of-range
// members never fail a conversion, and the display getters.
#include "models/agent_stats.h"
#include "models/invite_data.h"
#include "models/ticket_item.h"
#include "models/user_profile.h"

#include <QDateTime>
#include <QTest>

#include <limits>

using Json = nlohmann::ordered_json;

namespace {

// For literals in the tests. Malformed text throws here, so a typo shows up as a parse error and
// not as a conversion that fell back to its defaults.
Json parsed(const char *text)
{
    return Json::parse(text);
}

} // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without the
// suffix then runs once for each row of it.
class TestAccountModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Used bytes are u plus d, and the fraction is that sum over transfer_enable, held between 0
    // and 1. The text columns also pin the units, which step by 1024.
    void profileTraffic_data()
    {
        QTest::addColumn<QString>("subscribe");
        QTest::addColumn<qint64>("used");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("usedText");
        QTest::addColumn<QString>("totalText");
        // The real 20.5 loses its fraction: 100 + 20 = 120, and 120 / 1000 = 0.12. The total stays
        // in bytes because 1000 is below 1024.
        QTest::newRow("text and real counters") << R"({"u":"100","d":20.5,"transfer_enable":1000})" << qint64(120)
                                                << 0.12 << "12.0%" << "120 B" << "1000 B";
        QTest::newRow("a share with one decimal") << R"({"u":384,"d":0,"transfer_enable":1024})" << qint64(384)
                                                  << 0.375 << "37.5%" << "384 B" << "1 KB";
        // An allowance of 0 means unlimited, so the fraction stays 0 instead of dividing by zero.
        // The use is still shown: 10000 / 1024 = 9.77, rounded to 9.8 KB.
        QTest::newRow("unlimited ignores use") << R"({"u":5000,"d":5000,"transfer_enable":0})" << qint64(10000)
                                               << 0.0 << "0.0%" << "9.8 KB" << "无限";
        // 4096 / 1024 would be 4.0; the fraction stops at 1.0 while the used text keeps the real 4
        // KB.
        QTest::newRow("over the allowance clamps") << R"({"u":2048,"d":2048,"transfer_enable":1024})" << qint64(4096)
                                                   << 1.0 << "100.0%" << "4 KB" << "1 KB";
        // The missing d counts as 0. The stored sum stays at -500; only the fraction and the text
        // are raised to zero.
        QTest::newRow("negative use clamps") << R"({"u":-500,"transfer_enable":1024})" << qint64(-500)
                                             << 0.0 << "0.0%" << "0 B" << "1 KB";
        // Counters that cannot be read become 0, and for transfer_enable that 0 then reads as
        // unlimited.
        QTest::newRow("garbage counters") << R"({"u":"lots","d":[1],"transfer_enable":{"x":1}})" << qint64(0)
                                          << 0.0 << "0.0%" << "0 B" << "无限";
        // 1e300 is held at the largest qint64, and adding d to it must not wrap to a negative
        // number. That is 2^63 - 1 bytes, and 2^63 / 2^50 gives 8192 PB, the largest unit expected
        // even here.
        QTest::newRow("counters beyond 64 bits saturate")
            << R"({"u":1e300,"d":9223372036854775807,"transfer_enable":9223372036854775807})"
            << std::numeric_limits<qint64>::max() << 1.0 << "100.0%" << "8192 PB" << "8192 PB";
    }

    void profileTraffic()
    {
        // Only the columns compared with QCOMPARE are fetched; QTEST looks up its expected value
        // by column name itself.
        QFETCH(QString, subscribe);
        QFETCH(qint64, used);
        QFETCH(double, fraction);
        const UserProfile profile = UserProfile::fromSubscribeAndInfo(Json::parse(subscribe.toStdString()));
        QCOMPARE(profile.usedBytes, used);
        QCOMPARE(profile.usedFraction(), fraction);
        QTEST(profile.usedPercent(), "percent");
        QTEST(profile.usedDisplay(), "usedText");
        QTEST(profile.totalDisplay(), "totalText");
    }

    // The plan name comes from plan.name, else from a positive plan_id, else there is none. The
    // display name is the part of the e-mail before the @, with a fixed word when there is no
    // e-mail.
    void profilePlanAndIdentity_data()
    {
        QTest::addColumn<QString>("subscribe");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("planName"); // "-" for none
        QTest::addColumn<QString>("displayName");
        QTest::newRow("plan null, id 3") << R"({"plan":null,"plan_id":3,"email":"ann@x.example"})" << "{}"
                                         << "套餐 #3" << "ann";
        // An id of 0 means no plan, so no name is made up from it.
        QTest::newRow("plan id 0") << R"({"plan":null,"plan_id":0})" << "{}" << "-" << "用户";
        // Numeric text is accepted with blanks around it, so " 7 " gives the same name as the
        // number 7.
        QTest::newRow("plan id as text") << R"({"plan_id":" 7 "})" << "{}" << "套餐 #7" << "用户";
        QTest::newRow("plan id not a number") << R"({"plan_id":"pro"})" << "{}" << "-" << "用户";
        QTest::newRow("named plan wins") << R"({"plan":{"name":"专业版"},"plan_id":2})" << "{}" << "专业版" << "用户";
        // A null name does not count as a name, and -1 is not a usable id, so both sources fail
        // and the plan stays empty.
        QTest::newRow("plan without a name") << R"({"plan":{"name":null},"plan_id":-1})" << "{}" << "-" << "用户";
        QTest::newRow("numeric plan name") << R"({"plan":{"name":2026}})" << "{}" << "2026" << "用户";
        // The part before the @ would be empty here, so the whole address is shown.
        QTest::newRow("e-mail starting with @") << R"({"email":"@odd.example"})" << "{}" << "-" << "@odd.example";
        QTest::newRow("e-mail without @") << R"({"email":"plainname"})" << "{}" << "-" << "plainname";
        QTest::newRow("e-mail only from the account") << R"({"email":null})" << R"({"email":"bo@x.example"})"
                                                      << "-" << "bo";
    }

    void profilePlanAndIdentity()
    {
        QFETCH(QString, subscribe);
        QFETCH(QString, info);
        QFETCH(QString, planName);
        // toStdString gives UTF-8, the encoding the JSON parser expects, so the Chinese plan names
        // survive the trip.
        const UserProfile profile = UserProfile::fromSubscribeAndInfo(Json::parse(subscribe.toStdString()),
                                                                      Json::parse(info.toStdString()));
        QCOMPARE(profile.planName.value_or(QStringLiteral("-")), planName);
        QTEST(profile.displayName(), "displayName");
    }

    void profileExpiry()
    {
        // Built in local time at noon, so the expected calendar day is well away from midnight on
        // either side.
        const qint64 stamp = QDateTime(QDate(2025, 3, 7), QTime(12, 0)).toSecsSinceEpoch();
        const Json info = {{"expired_at", stamp}};
        // Null in the subscription: the account's value.
        QCOMPARE(UserProfile::fromSubscribeAndInfo(parsed(R"({"expired_at":null})"), info).expireDisplay(),
                 QStringLiteral("2025-03-07"));
        // The subscription's value wins, also as text.
        QCOMPARE(UserProfile::fromSubscribeAndInfo({{"expired_at", QString::number(stamp).toStdString()}},
                                                   {{"expired_at", 1}})
                     .expiredAt,
                 std::optional<qint64>(stamp));
        QCOMPARE(UserProfile::fromSubscribeAndInfo(Json::object()).expireDisplay(), QStringLiteral("长期有效"));
        // A 0 is a value, not a gap: it means no expiry and must not fall back to the dated stamp
        // in info, unlike the null above.
        QCOMPARE(UserProfile::fromSubscribeAndInfo(parsed(R"({"expired_at":0})"), info).expireDisplay(),
                 QStringLiteral("长期有效"));
        // A time the calendar cannot hold gives no date rather than a wrong one.
        QCOMPARE(UserProfile::fromSubscribeAndInfo(parsed(R"({"expired_at":9223372036854775807})")).expireDisplay(),
                 QStringLiteral("长期有效"));
    }

    void ticketFromJson()
    {
        // The four list elements cover a normal message, a stray string, a null text with a
        // numeric is_me, and a number as text with a textual is_me.
        const TicketItem ticket = TicketItem::fromJson(parsed(R"({
            "id": "12", "subject": null, "status": "2", "created_at": "1741348800",
            "message": [
                {"message": "hello", "is_me": true, "created_at": 1741348800.9},
                "not a message",
                {"message": null, "is_me": 1},
                {"message": 42, "is_me": "true", "created_at": "1741348800"}
            ]})"));
        QCOMPARE(ticket.id, qint64(12));
        QCOMPARE(ticket.subject, QStringLiteral("工单"));
        QCOMPARE(ticket.status, 2);
        QVERIFY(!ticket.createdAt); // a numeric text is not a time
        // The stray string is dropped, not turned into an empty message, so indexes 1 and 2 below
        // are the third and fourth input elements.
        QCOMPARE(ticket.messages.size(), size_t(3));
        QCOMPARE(ticket.messages[0].message, QStringLiteral("hello"));
        QVERIFY(ticket.messages[0].isMe);
        // The fraction is cut off: 1741348800.9 gives 1741348800.
        QCOMPARE(ticket.messages[0].createdAt, std::optional<qint64>(1741348800));
        QCOMPARE(ticket.messages[1].message, QString());
        QVERIFY(!ticket.messages[1].isMe); // 1 is support's side
        QCOMPARE(ticket.messages[2].message, QStringLiteral("42"));
        QVERIFY(!ticket.messages[2].isMe);
        QVERIFY(!ticket.messages[2].createdAt);
    }

    void ticketOddShapes()
    {
        // A missing id becomes 0, and a message member that is text and not a list gives no
        // messages. The status does not fit in 32 bits.
        const TicketItem bare = TicketItem::fromJson(parsed(R"({"subject": 7, "message": "text", "status": 99999999999})"));
        QCOMPARE(bare.id, qint64(0));
        QCOMPARE(bare.subject, QStringLiteral("7"));
        QVERIFY(bare.messages.empty());
        QVERIFY(!bare.isClosed());
        QVERIFY(bare.status != 0 && bare.status != 1 && bare.status != 2); // out of range: unknown
        QVERIFY(TicketItem::fromJson(parsed(R"({"status": 1})")).isClosed());

        QVERIFY(TicketItem::listFromJson(parsed(R"({"id": 1})")).empty());
        QVERIFY(TicketItem::listFromJson(Json()).empty());
        // Elements that are not objects are skipped. The rest keep the panel's order, 2 before 1,
        // with no sorting by id.
        const auto list = TicketItem::listFromJson(parsed(R"([{"id": 2}, 3, null, {"id": 1}])"));
        QCOMPARE(list.size(), size_t(2));
        QCOMPARE(list[0].id, qint64(2));
        QCOMPARE(list[1].id, qint64(1));
    }

    // Only the code of an object in the codes list counts. Any other shape gives no code instead
    // of an error.
    void inviteCode_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("code"); // "-" for none
        QTest::newRow("first code") << R"({"codes":[{"code":"AB12"},{"code":"ZZ"}]})" << "AB12";
        QTest::newRow("numeric code") << R"({"codes":[{"code":123}]})" << "123";
        QTest::newRow("empty list") << R"({"codes":[]})" << "-";
        QTest::newRow("null code") << R"({"codes":[{"code":null}]})" << "-";
        QTest::newRow("element not an object") << R"({"codes":["AB12"]})" << "-";
        QTest::newRow("codes not a list") << R"({"codes":{"code":"AB12"}})" << "-";
        QTest::newRow("no codes") << R"({})" << "-";
    }

    void inviteCode()
    {
        QFETCH(QString, json);
        QTEST(InviteData::fromJson(Json::parse(json.toStdString())).code.value_or(QStringLiteral("-")), "code");
    }

    // A code can be generated when no application is required, or when aff_status is 2 or
    // agent_level is 1 despite the requirement. An aff_status of 1 is not enough.
    void inviteEligibility_data()
    {
        QTest::addColumn<QString>("stat");
        QTest::addColumn<bool>("applyRequired");
        QTest::addColumn<bool>("canGenerate");
        // A missing member means required, whereas an explicit null further down means not
        // required; the two must stay distinct.
        QTest::newRow("member missing: required") << R"({})" << true << false;
        QTest::newRow("missing but approved") << R"({"aff_status":2})" << true << true;
        QTest::newRow("missing but agent") << R"({"agent_level":"1"})" << true << true;
        QTest::newRow("under review") << R"({"aff_status":1})" << true << false;
        QTest::newRow("text no") << R"({"aff_apply_required":"no"})" << false << true;
        QTest::newRow("text YES with blanks") << R"({"aff_apply_required":" YES "})" << true << false;
        QTest::newRow("text true") << R"({"aff_apply_required":"True"})" << true << false;
        QTest::newRow("number 0") << R"({"aff_apply_required":0})" << false << true;
        QTest::newRow("number 2") << R"({"aff_apply_required":2})" << true << false;
        // Any nonzero number counts as yes, so 0.5 must be tested before it is cut to an integer,
        // which would give 0.
        QTest::newRow("real 0.5") << R"({"aff_apply_required":0.5})" << true << false;
        QTest::newRow("null") << R"({"aff_apply_required":null})" << false << true;
        QTest::newRow("boolean false") << R"({"aff_apply_required":false})" << false << true;
        // A stat of the wrong type behaves like one with no members: required, and no generation.
        QTest::newRow("stat not an object") << "[1]" << true << false;
    }

    void inviteEligibility()
    {
        QFETCH(QString, stat);
        QFETCH(bool, applyRequired);
        const Json json = {{"stat", Json::parse(stat.toStdString())}};
        const InviteData data = InviteData::fromJson(json);
        QCOMPARE(data.affApplyRequired, applyRequired);
        QTEST(data.canGenerateCode(), "canGenerate");
    }

    void inviteFigures()
    {
        // An initializer list of pairs that each begin with a string becomes a JSON object, not a
        // list of lists.
        const Json stat = {{"commission_count", "3"}, {"commission_balance", 1234},
                           {"default_invite_url", "https://x.example/r?code=AB"}, {"aff_status", 2.9},
                           {"agent_level", "x"}};
        const InviteData data = InviteData::fromJson({{"stat", stat}});
        QCOMPARE(data.commissionCount, qint64(3));
        // The panel counts in hundredths: 1234 becomes 12.34. The 5 at the end checks the padding,
        // since it must give 0.05 and not 0.5.
        QCOMPARE(data.commissionBalanceYuan(), QStringLiteral("12.34"));
        QCOMPARE(data.defaultInviteUrl, std::optional<QString>(QStringLiteral("https://x.example/r?code=AB")));
        // 2.9 is cut to 2, not rounded to 3.
        QCOMPARE(data.affStatus, qint64(2));
        QCOMPARE(data.agentLevel, qint64(0));

        const InviteData empty = InviteData::fromJson(Json::object());
        QVERIFY(!empty.code && !empty.defaultInviteUrl);
        QCOMPARE(empty.commissionBalanceYuan(), QStringLiteral("0.00"));
        QVERIFY(empty.affApplyRequired);
        QCOMPARE(InviteData::fromJson(parsed(R"({"stat":{"commission_balance":5,"default_invite_url":null}})"))
                     .commissionBalanceYuan(),
                 QStringLiteral("0.05"));
    }

    void agentStats()
    {
        // Mixes the number forms the conversion accepts: text, text with blanks, a real that is
        // cut (11.7 to 11) and null, which becomes 0.
        const AgentStats stats = AgentStats::fromJson(parsed(R"({
            "agent_level":"2", "agent_commission_balance":8650, "today_invites":2, "month_invites":11.7,
            "total_invites":" 37 ", "today_recharge":3980, "month_recharge":"25870", "total_recharge":null})"));
        QCOMPARE(stats.agentLevel, qint64(2));
        QCOMPARE(stats.agentCommissionYuan(), QStringLiteral("86.50"));
        QCOMPARE(stats.monthInvites, qint64(11));
        QCOMPARE(stats.totalInvites, qint64(37));
        QCOMPARE(stats.monthRecharge, qint64(25870));
        QCOMPARE(stats.totalRecharge, qint64(0));

        // A list in place of the object leaves the figures at zero instead of throwing.
        const AgentStats zeros = AgentStats::fromJson(parsed("[1,2]"));
        QCOMPARE(zeros.agentLevel + zeros.todayInvites + zeros.totalRecharge, qint64(0));
        QCOMPARE(zeros.agentCommissionYuan(), QStringLiteral("0.00"));
    }
};

// No application object is created; these conversions need no event loop.
QTEST_APPLESS_MAIN(TestAccountModels)
#include "tst_account_models.moc"
