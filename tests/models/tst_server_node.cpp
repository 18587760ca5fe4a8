/*
 * Builds ServerNode objects from short JSON texts and checks what they hold and display: plain
 * fields, inferred location, optional metrics, load badge, render signature, raw key lookups and
 * list reading. Most tests go through nodeFrom, which parses the text and hands it to fromJson,
 * and several pass optional results through describe so that a text column can hold either a value
 * or the word none. The test slots share no state; each one builds its own nodes, so they can run
 * in any order.
 */
#include "models/server_node.h"

#include <QTest>
#include <nlohmann/json.hpp>

#include <functional>

using nlohmann::ordered_json;

namespace {

// The parser throws on malformed or empty text, so a record without members has to be written as
// {} in the tables.
ServerNode nodeFrom(const QString &json)
{
    return ServerNode::fromJson(ordered_json::parse(json.toStdString()));
}

// Turns an optional into text for comparison with a QString column. The if constexpr chain
// discards the branches that do not fit T, which is needed because QString::number has no overload
// for QString. A stored text "none" would look the same as an empty optional, so rows should not
// use it as a value.
template <typename T>
QString describe(const std::optional<T> &value)
{
    if (!value)
        return QStringLiteral("none");
    // bool is picked out first because QString::number would print true as 1, and the rows expect
    // the word.
    if constexpr (std::is_same_v<T, bool>)
        return *value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, QString>)
        return *value;
    else
        return QString::number(*value);
}

// Selects a member by name so that one table can cover optionals of different types. No row
// expects the fallback text, so a misspelt field name in a row fails the comparison instead of
// passing unnoticed. A new optional field needs a branch here before rows can refer to it.
QString describeField(const ServerNode &node, const QString &field)
{
    if (field == u"loadScore")
        return describe(node.loadScore);
    if (field == u"loadPercent")
        return describe(node.loadPercent);
    if (field == u"health")
        return describe(node.health);
    if (field == u"metricsUpdatedAt")
        return describe(node.metricsUpdatedAt);
    if (field == u"activeUsers")
        return describe(node.activeUsers);
    if (field == u"activeConnections")
        return describe(node.activeConnections);
    if (field == u"coreAlive")
        return describe(node.coreAlive);
    return QStringLiteral("unknown field");
}

} // namespace

class TestServerNode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void basicFields_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("idStr");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("type");

        QTest::newRow("complete record")
            << R"({"id":7,"name":"香港 01","host":"hk.example.net","server_port":443,"type":"vless"})" << 7 << "7"
            << "香港 01" << "hk.example.net" << 443 << "vless";
        QTest::newRow("id as text") << R"({"id":"12"})" << 12 << "12" << "未命名节点" << "" << 0 << "";
        // Reals are cut toward zero, so 12.9 gives 12, while a boolean id in the next row reads as
        // 0 and not as 1.
        QTest::newRow("id as real truncates") << R"({"id":12.9})" << 12 << "12" << "未命名节点" << "" << 0 << "";
        QTest::newRow("id as boolean") << R"({"id":true})" << 0 << "0" << "未命名节点" << "" << 0 << "";
        // A port of 0 counts as not given: server_port is 0, so port is read next and its text
        // "443" becomes 443.
        QTest::newRow("server_port 0 falls back to text port")
            << R"({"server_port":0,"port":"443"})" << 0 << "0" << "未命名节点" << "" << 443 << "";
        QTest::newRow("server_port wins over port")
            << R"({"server_port":"8443","port":443})" << 0 << "0" << "未命名节点" << "" << 8443 << "";
        // Text that is not a number leads to the same fallback as 0, so port supplies 2053.
        QTest::newRow("unparsable server_port falls back")
            << R"({"server_port":"x","port":2053})" << 0 << "0" << "未命名节点" << "" << 2053 << "";
        QTest::newRow("no ports") << R"({})" << 0 << "0" << "未命名节点" << "" << 0 << "";
        // An empty name gets the same placeholder as a missing one; host and type have no
        // placeholder and stay empty.
        QTest::newRow("empty name") << R"({"name":""})" << 0 << "0" << "未命名节点" << "" << 0 << "";
        QTest::newRow("null host and type") << R"({"host":null,"type":null})" << 0 << "0" << "未命名节点" << "" << 0
                                            << "";
        // Numbers and booleans in text members are kept as their JSON spelling, so 1.5 becomes
        // "1.5" and false becomes "false", while null in the row above counts as absent.
        QTest::newRow("numbers shown as text") << R"({"name":123,"host":1.5,"type":false})" << 0 << "0" << "123"
                                               << "1.5" << 0 << "false";
        // An array gives the same defaults as {} and must not throw.
        QTest::newRow("not an object reads as empty") << R"([1,2])" << 0 << "0" << "未命名节点" << "" << 0 << "";
    }

    void basicFields()
    {
        QFETCH(QString, record);
        const ServerNode node = nodeFrom(record);
        // QTEST fetches the expected value from the named column itself. The type of the first
        // argument must match the column's type, so changing a member's type means changing the
        // addColumn call too.
        QTEST(node.id, "id");
        QTEST(node.idStr(), "idStr");
        QTEST(node.name, "name");
        QTEST(node.host, "host");
        QTEST(node.port, "port");
        QTEST(node.type, "type");
    }

    void inferredFromReceivedName_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("region");
        QTest::newRow("chinese name") << R"({"name":"香港 IPLC"})" << "HK" << "亚洲";
        QTest::newRow("english any case") << R"({"name":"HONG KONG 2"})" << "HK" << "亚洲";
        // The displayed name would be the placeholder here, but inference works on the name as
        // received, which is absent, so the result is the unmatched pair.
        QTest::newRow("missing name is not inferred from the placeholder") << R"({})" << "XX" << "其他";
        QTest::newRow("empty name") << R"({"name":""})" << "XX" << "其他";
    }

    void inferredFromReceivedName()
    {
        QFETCH(QString, record);
        const ServerNode node = nodeFrom(record);
        QTEST(node.iso, "iso");
        QTEST(node.region, "region");
    }

    void rawKeepsTheRecord()
    {
        // ordered_json keeps members in insertion order, so comparing the dumps also checks that
        // zeta stays ahead of alpha. It covers members with no field of their own as well, such as
        // the nested list.
        const ordered_json record = ordered_json::parse(R"({"zeta":1,"network":"tcp","alpha":{"x":[1,2]}})");
        const ServerNode node = ServerNode::fromJson(record);
        QCOMPARE(node.raw.dump(), record.dump());
    }

    void nullableConversions_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        // The integer fields separate "no value" from 0: whatever cannot be read as an integer
        // gives none. A JSON real is truncated (55.9 to 55), but text must be a whole number once
        // trimmed, so " 55 " gives 55 and "5.5" gives none.
        QTest::newRow("percent integer") << R"({"load_percent":55})" << "loadPercent" << "55";
        QTest::newRow("percent real truncated") << R"({"load_percent":55.9})" << "loadPercent" << "55";
        QTest::newRow("percent text trimmed") << R"({"load_percent":" 55 "})" << "loadPercent" << "55";
        QTest::newRow("percent blank text") << R"({"load_percent":"  "})" << "loadPercent" << "none";
        QTest::newRow("percent decimal text") << R"({"load_percent":"5.5"})" << "loadPercent" << "none";
        QTest::newRow("percent null") << R"({"load_percent":null})" << "loadPercent" << "none";
        QTest::newRow("percent boolean") << R"({"load_percent":true})" << "loadPercent" << "none";
        QTest::newRow("metrics time as text") << R"({"metrics_updated_at":"1700000000"})" << "metricsUpdatedAt"
                                              << "1700000000";
        QTest::newRow("active users") << R"({"active_users":3})" << "activeUsers" << "3";
        QTest::newRow("active connections object") << R"({"active_connections":{}})" << "activeConnections"
                                                   << "none";

        // Unlike the integer fields, the score also accepts decimals in text, so " 42.5 " gives
        // 42.5.
        QTest::newRow("score real") << R"({"load_score":42.5})" << "loadScore" << "42.5";
        QTest::newRow("score integer") << R"({"load_score":7})" << "loadScore" << "7";
        QTest::newRow("score text") << R"({"load_score":" 42.5 "})" << "loadScore" << "42.5";
        QTest::newRow("score word") << R"({"load_score":"abc"})" << "loadScore" << "none";
        QTest::newRow("score infinity text") << R"({"load_score":"inf"})" << "loadScore" << "none";
        QTest::newRow("score empty text") << R"({"load_score":""})" << "loadScore" << "none";

        // Trimming keeps the letter case, so the stored value is "Healthy". Code that compares
        // health has to ignore case itself, as the badge rows with HEALTHY and STALE require.
        QTest::newRow("health trimmed") << R"({"health":"  Healthy "})" << "health" << "Healthy";
        QTest::newRow("health blank") << R"({"health":"   "})" << "health" << "none";
        QTest::newRow("health number as text") << R"({"health":5})" << "health" << "5";
        QTest::newRow("health null") << R"({"health":null})" << "health" << "none";

        // This field has three states. Numbers count as true unless zero, and the known words
        // match in any case after trimming. Anything else, such as "maybe", "" or a list, gives
        // none and not false, which matters because false forces the badge to high load.
        QTest::newRow("alive boolean") << R"({"core_alive":true})" << "coreAlive" << "true";
        QTest::newRow("alive zero") << R"({"core_alive":0})" << "coreAlive" << "false";
        QTest::newRow("alive real zero") << R"({"core_alive":0.0})" << "coreAlive" << "false";
        QTest::newRow("alive nonzero number") << R"({"core_alive":2})" << "coreAlive" << "true";
        QTest::newRow("alive yes") << R"({"core_alive":" YES "})" << "coreAlive" << "true";
        QTest::newRow("alive text one") << R"({"core_alive":"1"})" << "coreAlive" << "true";
        QTest::newRow("alive no") << R"({"core_alive":"no"})" << "coreAlive" << "false";
        QTest::newRow("alive False") << R"({"core_alive":"False"})" << "coreAlive" << "false";
        QTest::newRow("alive other word") << R"({"core_alive":"maybe"})" << "coreAlive" << "none";
        QTest::newRow("alive empty text") << R"({"core_alive":""})" << "coreAlive" << "none";
        QTest::newRow("alive list") << R"({"core_alive":[]})" << "coreAlive" << "none";
        QTest::newRow("alive missing") << R"({})" << "coreAlive" << "none";
    }

    void nullableConversions()
    {
        QFETCH(QString, record);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(describeField(nodeFrom(record), field), expected);
    }

    void loadBadge_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("latency"); // -100 stands for no measurement
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");

        // Percentages are limited to 0 through 100, so 130 shows as 100 and -5 as 0.
        QTest::newRow("percent clamped high") << R"({"load_percent":130})" << -100 << "100" << "高负载" << "高负载 100%";
        QTest::newRow("percent clamped low") << R"({"load_percent":-5})" << -100 << "0" << "低负载" << "低负载 0%";
        // With no load_percent, the score is rounded and used in its place: 42.5 becomes 43,
        // inside the medium band. The next row has both, and the score of 90 is ignored in favour
        // of 10.
        QTest::newRow("score rounds half up") << R"({"load_score":42.5})" << -100 << "43" << "中负载" << "中负载 43%";
        QTest::newRow("percent wins over score") << R"({"load_percent":10,"load_score":90})" << -100 << "10"
                                                 << "低负载" << "低负载 10%";
        QTest::newRow("score text no number") << R"({"load_score":"n/a"})" << -100 << "none" << "未测速" << "未测速";
        // The rows up to 75.5 fix the band edges: up to 39 is low, 40 to 75 is medium, and 76 and
        // above is high. A score of 75.5 rounds to 76 and so is high.
        QTest::newRow("39 is low") << R"({"load_percent":39})" << -100 << "39" << "低负载" << "低负载 39%";
        QTest::newRow("40 is medium") << R"({"load_percent":40})" << -100 << "40" << "中负载" << "中负载 40%";
        QTest::newRow("75 is medium") << R"({"load_percent":75})" << -100 << "75" << "中负载" << "中负载 75%";
        QTest::newRow("score 75.5 rounds to high") << R"({"load_score":75.5})" << -100 << "76" << "高负载"
                                                   << "高负载 76%";
        // A latency of 500 alone would mean high load, but a percentage takes precedence, so 50
        // gives medium.
        QTest::newRow("panel load beats latency") << R"({"load_percent":50})" << 500 << "50" << "中负载"
                                                  << "中负载 50%";

        // A healthy state with no load figures counts as 0 percent, whatever its letter case.
        QTest::newRow("healthy only is zero") << R"({"health":"HEALTHY"})" << -100 << "0" << "低负载" << "低负载 0%";
        // Any other health word supplies no percentage, so the label comes from latency: 100 lies
        // between 80 and 160 and gives medium. With no percentage the text is the bare label.
        QTest::newRow("other health has no percent") << R"({"health":"degraded"})" << 100 << "none" << "中负载"
                                                     << "中负载";
        QTest::newRow("metrics time alone has no percent") << R"({"metrics_updated_at":1700000000})" << 20 << "none"
                                                           << "低负载" << "低负载";
        // Stale replaces the label and drops the number from the text, yet effectiveLoadPercent
        // still returns 50, so callers cannot use the percentage alone to tell whether it is
        // shown.
        QTest::newRow("stale hides percent") << R"({"health":"STALE","load_percent":50})" << -100 << "50" << "未上报"
                                             << "未上报";
        // An unhealthy state or a dead core overrides the band: 10 percent would be low, but the
        // label is high and the text still carries the 10%.
        QTest::newRow("unhealthy is high") << R"({"health":"Unhealthy","load_percent":10})" << -100 << "10"
                                           << "高负载" << "高负载 10%";
        QTest::newRow("dead core is high") << R"({"core_alive":"no","load_percent":10})" << -100 << "10" << "高负载"
                                           << "高负载 10%";
        // The override also beats latency: 20 alone would give low.
        QTest::newRow("dead core without load") << R"({"core_alive":false})" << 20 << "none" << "高负载" << "高负载";

        // Without panel data the latency decides: below 80 is low, 80 through 160 is medium, above
        // 160 is high. Zero is a real measurement and gives low, while -1 means no label can be
        // derived.
        QTest::newRow("latency 79") << R"({})" << 79 << "none" << "低负载" << "低负载";
        QTest::newRow("latency 80") << R"({})" << 80 << "none" << "中负载" << "中负载";
        QTest::newRow("latency 160") << R"({})" << 160 << "none" << "中负载" << "中负载";
        QTest::newRow("latency 161") << R"({})" << 161 << "none" << "高负载" << "高负载";
        QTest::newRow("latency 0") << R"({})" << 0 << "none" << "低负载" << "低负载";
        QTest::newRow("unreachable") << R"({})" << -1 << "none" << "未测速" << "未测速";
        QTest::newRow("not measured") << R"({})" << -100 << "none" << "未测速" << "未测速";
    }

    void loadBadge()
    {
        QFETCH(QString, record);
        QFETCH(int, latency);
        ServerNode node = nodeFrom(record);
        // For -100 the field keeps the value it has after fromJson, so that row tests the initial
        // state. The -1 of the unreachable row is really assigned.
        if (latency != -100)
            node.latencyMs = latency;
        // All three results come from the same node, so each row checks that percentage, label and
        // text fit together.
        QTEST(describe(node.effectiveLoadPercent()), "percent");
        QTEST(node.loadBadgeLabel(), "label");
        QTEST(node.loadBadgeText(), "text");
    }

    // Checks that the signature changes when a listed displayed field changes and stays equal when
    // the others do. When a field starts or stops being part of the signature, its entry has to
    // move between the two lists below.
    void renderSignatureFollowsDisplayedFields()
    {
        // Every optional read from the record is set, and each value differs from the one assigned
        // in the displayed list; otherwise a change would have no effect and its check would fail.
        const ServerNode base = nodeFrom(
            R"({"id":1,"name":"日本","host":"a","server_port":1,"type":"vless","load_score":1.5,"load_percent":2,
                "health":"healthy","metrics_updated_at":3,"active_users":4,"active_connections":5,"core_alive":true})");
        // A copy must give the same signature, so it can depend only on field values, not on the
        // object's address.
        QCOMPARE(ServerNode(base).renderSignature(), base.renderSignature());

        // The entries write members directly and bypass fromJson, so setting the name does not
        // recompute iso, and each entry tests one field alone. The score goes from 1.5 to 1.6,
        // which both round to 2, so the signature has to use the unrounded score.
        const std::vector<std::pair<const char *, std::function<void(ServerNode &)>>> displayed = {
            {"id", [](ServerNode &n) { n.id = 2; }},
            {"iso", [](ServerNode &n) { n.iso = QStringLiteral("HK"); }},
            {"name", [](ServerNode &n) { n.name = QStringLiteral("日本 2"); }},
            {"latency measured", [](ServerNode &n) { n.latencyMs = 30; }},
            {"load score", [](ServerNode &n) { n.loadScore = 1.6; }},
            {"load score gone", [](ServerNode &n) { n.loadScore.reset(); }},
            {"load percent", [](ServerNode &n) { n.loadPercent = 3; }},
            {"health", [](ServerNode &n) { n.health = QStringLiteral("stale"); }},
            {"metrics time", [](ServerNode &n) { n.metricsUpdatedAt = 4; }},
            {"active users", [](ServerNode &n) { n.activeUsers = 5; }},
            {"active connections", [](ServerNode &n) { n.activeConnections = 6; }},
            {"core alive", [](ServerNode &n) { n.coreAlive = false; }},
        };
        for (const auto &[what, change] : displayed) {
            // Starting from a fresh copy each time keeps one change from hiding or causing the
            // next result.
            ServerNode changed = base;
            change(changed);
            // The loop has no data rows to name in a failure, so the entry's label is passed as
            // the message.
            QVERIFY2(changed.renderSignature() != base.renderSignature(), what);
        }

        // Changing raw must leave the signature alone, so it cannot be built from a dump of the
        // whole record.
        const std::vector<std::pair<const char *, std::function<void(ServerNode &)>>> notDisplayed = {
            {"host", [](ServerNode &n) { n.host = QStringLiteral("b"); }},
            {"port", [](ServerNode &n) { n.port = 2; }},
            {"type", [](ServerNode &n) { n.type = QStringLiteral("trojan"); }},
            {"raw", [](ServerNode &n) { n.raw["network"] = "tcp"; }},
        };
        for (const auto &[what, change] : notDisplayed) {
            ServerNode changed = base;
            change(changed);
            QVERIFY2(changed.renderSignature() == base.renderSignature(), what);
        }
    }

    void rawLookups_data()
    {
        // Every lookup tries the keys "a" then "b".
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("string");
        QTest::addColumn<QString>("integer");
        QTest::addColumn<QString>("map");

        QTest::newRow("nothing") << R"({"c":"x"})" << "none" << "none" << "none";
        // Blank text counts as no value, so the lookup moves on to "b" and returns it trimmed.
        QTest::newRow("blank text skipped, trimmed next") << R"({"a":"  ","b":" x "})" << "x" << "none" << "none";
        QTest::newRow("null skipped") << R"({"a":null,"b":5})" << "5" << "5" << "none";
        // Each lookup skips the values it cannot use: "x" answers the string lookup at once, while
        // the integer lookup passes over it and reads 8443 from "b".
        QTest::newRow("text integer") << R"({"a":"x","b":" 8443 "})" << "x" << "8443" << "none";
        // A boolean gives the text "true" but not the integer 1, so the integer comes from "b",
        // where 7.9 is truncated to 7.
        QTest::newRow("boolean is text but no integer") << R"({"a":true,"b":7.9})" << "true" << "7" << "none";
        QTest::newRow("decimal text is no integer") << R"({"a":"1.5"})" << "1.5" << "none" << "none";
        QTest::newRow("map after text") << R"({"a":"x","b":{"k":1}})" << "x" << "none" << R"({"k":1})";
        // An object also answers the string lookup, as its compact JSON text.
        QTest::newRow("first map wins") << R"({"a":{"k":2},"b":{"k":1}})" << R"({"k":2})" << "none"
                                        << R"({"k":2})";
    }

    void rawLookups()
    {
        QFETCH(QString, raw);
        const ServerNode node = nodeFrom(raw);
        QTEST(describe(node.stringValue({"a", "b"})), "string");
        QTEST(describe(node.intValue({"a", "b"})), "integer");
        const auto map = node.mapValue({"a", "b"});
        // dump() without arguments writes no spaces, so the expected maps in the table must be
        // written compactly too.
        QTEST(map ? QString::fromStdString(map->dump()) : QStringLiteral("none"), "map");
    }

    void listFromData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("ids");
        // Elements that are not objects are dropped without ending the read, and the rest keep
        // their received order: 5 stays ahead of 4.
        QTest::newRow("objects kept in order, others skipped")
            << R"([3, {"id":5}, "x", null, {"id":4}, [1]])" << QStringList{"5", "4"};
        QTest::newRow("number and object") << R"([1, {"id":9}])" << QStringList{"9"};
        // A single object is not treated as a list of one; like null, it gives an empty result.
        QTest::newRow("object instead of list") << R"({"id":1})" << QStringList{};
        QTest::newRow("null") << "null" << QStringList{};
        QTest::newRow("empty list") << "[]" << QStringList{};
    }

    void listFromData()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, ids);
        const auto nodes = ServerNode::listFromData(ordered_json::parse(data.toStdString()));
        QStringList actual;
        for (const auto &node : nodes)
            actual << node->idStr();
        // Comparing the complete id lists checks the number of nodes and their order together.
        QCOMPARE(actual, ids);
    }
};

// Supplies main without creating an application object. The .moc include has to follow the class,
// because Q_OBJECT is used in a .cpp file here.
QTEST_APPLESS_MAIN(TestServerNode)
#include "tst_server_node.moc"
