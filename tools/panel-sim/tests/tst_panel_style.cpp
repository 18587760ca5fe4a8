// How answers are worded: the realistic style (the default) as PHP panels
// write them, and the clean style kept for plain fixtures.
#include "panel_sim_process.h"
#include "sim_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

namespace {

// A member by a dotted path; numeric parts index arrays ("0.month_price").
QJsonValue at(QJsonValue value, const QString &path)
{
    // Each part steps one level down: "0.month_price" takes element 0 of an array, then that
    // object's member. A step that finds nothing yields an undefined value, and later steps keep
    // it undefined. Undefined differs from null, so rows that expect null fail when the member is
    // missing altogether.
    for (const QString &part : path.split(QLatin1Char('.'))) {
        bool index = false;
        // A part made of digits is taken as an array index, so an object member with a numeric
        // name cannot be reached this way.
        const int i = part.toInt(&index);
        value = index ? value.toArray().at(i) : value.toObject().value(part);
    }
    return value;
}

// Written as json_encode writes by default: nothing outside ASCII, and every
// "/" escaped.
QString phpWordingProblem(const QByteArray &body)
{
    // Works on the raw bytes, because parsing the JSON would undo the very escapes being checked.
    // It stops at the first offence and gives its offset; callers take an empty text as a pass.
    for (qsizetype i = 0; i < body.size(); ++i) {
        // Plain char may be signed: byte 0xE6 would then read as -26 and slip under 0x80 without
        // the cast.
        if (static_cast<unsigned char>(body.at(i)) >= 0x80)
            return QStringLiteral("raw non-ASCII byte at %1").arg(i);
        // The test for position 0 comes first so that at(i - 1) is not called with -1.
        if (body.at(i) == '/' && (i == 0 || body.at(i - 1) != '\\'))
            return QStringLiteral("bare \"/\" at %1").arg(i);
    }
    return QString();
}

// A row that checks only the member's type: an object naming it.
QJsonValue typeOnly(QJsonValue::Type type)
{
    // An object can serve as the marker because the rows otherwise expect only strings, numbers or
    // null. successes() tells the two apart with isObject(), so a row cannot expect a real object
    // as its value.
    return QJsonObject{{QStringLiteral("type"), int(type)}};
}

} // namespace

// Tests realistic answers against one simulator process that all table rows share, and clean
// answers against a second one. Qt Test runs initTestCase() first, so the rows can rely on a
// running simulator and a valid token.
class TestPanelStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void successes_data();
    void successes();
    void failures_data();
    void failures();
    void cleanStyleKeepsPlainShapes();

private:
    PanelSimProcess m_sim;
    // Taken once at the start and handed to each row's own client, so rows need not sign in again.
    QString m_token;
};

void TestPanelStyle::initTestCase()
{
    // No --style: the realistic wording is the default.
    QVERIFY2(m_sim.start({QStringLiteral("--quiet"), QStringLiteral("--demo-pending-order")}),
             qPrintable(m_sim.errorString()));
    // The client is a temporary; only the token is kept. An empty one stops the run here instead
    // of letting every signed-in row fail with a less clear message.
    m_token = SimClient(m_sim.baseUrl()).login(kDemoEmail, kDemoPassword);
    QVERIFY(!m_token.isEmpty());
}

void TestPanelStyle::successes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("expected"); // a bare type: only the type is checked

    // 107374182400 is 100 × 1024³ bytes. cleanStyleKeepsPlainShapes() expects the same amount as a
    // number.
    QTest::newRow("traffic as text") << "/api/v1/user/getSubscribe" << "transfer_enable" << QJsonValue(QStringLiteral("107374182400"));
    QTest::newRow("used traffic as text") << "/api/v1/user/getSubscribe" << "u" << typeOnly(QJsonValue::String);
    QTest::newRow("expiry as text") << "/api/v1/user/getSubscribe" << "expired_at" << typeOnly(QJsonValue::String);
    QTest::newRow("plan id as text") << "/api/v1/user/getSubscribe" << "plan_id" << QJsonValue(QStringLiteral("2"));
    QTest::newRow("nested plan price as text") << "/api/v1/user/getSubscribe" << "plan.month_price" << typeOnly(QJsonValue::String);
    QTest::newRow("balance as text") << "/api/v1/user/info" << "balance" << QJsonValue(QStringLiteral("5000"));
    // Null has to survive the turning of values into text: neither an empty string nor "0" would
    // match.
    QTest::newRow("unset stays null") << "/api/v1/user/info" << "discount" << QJsonValue(QJsonValue::Null);
    QTest::newRow("plan name decoded") << "/api/v1/user/plan/fetch" << "1.name" << QJsonValue(QStringLiteral("标准版"));
    QTest::newRow("surrogate pair decoded") << "/api/v1/user/plan/fetch" << "3.content" << QJsonValue(QStringLiteral("一次性购买 🎁；流量用完为止；不限时间"));
    QTest::newRow("price not offered stays null") << "/api/v1/user/plan/fetch" << "0.onetime_price" << QJsonValue(QJsonValue::Null);
    // The order rows read element 0, so the account needs at least one order for them to pass.
    QTest::newRow("order amount as text") << "/api/v1/user/order/fetch" << "0.total_amount" << typeOnly(QJsonValue::String);
    QTest::newRow("order time as text") << "/api/v1/user/order/fetch" << "0.created_at" << typeOnly(QJsonValue::String);
    QTest::newRow("order status stays a number") << "/api/v1/user/order/fetch" << "0.status" << QJsonValue(0);
    QTest::newRow("ticket id as text") << "/api/v1/user/ticket/fetch" << "0.id" << typeOnly(QJsonValue::String);
    QTest::newRow("commission as text") << "/api/v1/user/invite/fetch" << "stat.commission_balance" << typeOnly(QJsonValue::String);
    // Only the type is listed here; successes() also checks how the link begins.
    QTest::newRow("link decoded") << "/api/v1/client/app/getVersion" << "ad_link_url" << typeOnly(QJsonValue::String);
    // JSON numbers have the type Double in Qt, whole ones included, so this row requires an id
    // that was not turned into text, unlike the ticket id above.
    QTest::newRow("node list as built") << "/api/v1/user/server/nodes" << "0.id" << typeOnly(QJsonValue::Double);
}

void TestPanelStyle::successes()
{
    QFETCH(QString, path);
    QFETCH(QString, member);
    QFETCH(QJsonValue, expected);

    SimClient client(m_sim.baseUrl());
    client.setToken(m_token);
    const SimResponse response = client.get(path);
    QCOMPARE(response.status, 200);
    // Checked on the body as received, before json() decodes it.
    QVERIFY2(phpWordingProblem(response.body).isEmpty(), qPrintable(phpWordingProblem(response.body)));
    // Members around "data" that a client must ignore.
    const QJsonObject envelope = response.json();
    QCOMPARE(envelope.value(QStringLiteral("status")).toString(), QStringLiteral("success"));
    // Only presence matters here, so a null "error" passes too.
    QVERIFY(envelope.contains(QStringLiteral("error")));
    QVERIFY(!envelope.contains(QStringLiteral("code")));

    const QJsonValue value = at(response.data(), member);
    // For a marker only the type is compared: typeOnly(QJsonValue::String) accepts any text, an
    // empty one included.
    if (expected.isObject())
        QCOMPARE(value.type(), QJsonValue::Type(expected[QStringLiteral("type")].toInt()));
    else
        QCOMPARE(value, expected);
    // The added "/" makes the match end at the address: a base ending in port 80 does not match a
    // link to port 8080. It also shows that the escaped slashes were decoded.
    if (path.endsWith(QLatin1String("getVersion")))
        QVERIFY(value.toString().startsWith(m_sim.baseUrl() + QLatin1Char('/')));
}

void TestPanelStyle::failures_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field"); // empty: no "errors"

    const QString login = QStringLiteral("/api/v1/passport/auth/login");
    const QString registration = QStringLiteral("/api/v1/passport/auth/register");
    QTest::newRow("wrong password is a server error")
        << "POST" << login << QJsonObject{{"email", kDemoEmail}, {"password", "not-the-password"}} << false
        << 500 << "邮箱或密码错误" << "";
    // The password has 13 characters, so the length rule cannot be what refuses the request; only
    // the address is at fault.
    QTest::newRow("taken e-mail is a server error")
        << "POST" << registration << QJsonObject{{"email", kDemoEmail}, {"password", "long-enough-1"}} << false
        << 500 << "该邮箱已被注册" << "";
    QTest::newRow("malformed e-mail fails validation")
        << "POST" << registration << QJsonObject{{"email", "no-at-sign"}, {"password", "long-enough-1"}} << false
        << 422 << "邮箱格式不正确" << "email";
    // Each validation row breaks one field only, because failures() requires "errors" to hold
    // exactly that field. Here the address is well formed and the password has 5 characters, under
    // the minimum of 8.
    QTest::newRow("short password fails validation")
        << "POST" << registration << QJsonObject{{"email", "short@mail.example"}, {"password", "short"}} << false
        << 422 << "密码长度至少为 8 位" << "password";
    // The message is a single space, so text that is blank but not empty must be refused as well.
    QTest::newRow("empty reply fails validation")
        << "POST" << "/api/v1/user/ticket/reply" << QJsonObject{{"id", 1}, {"message", " "}} << true
        << 422 << "请输入回复内容" << "message";
    QTest::newRow("expired login is forbidden")
        << "GET" << "/api/v1/user/info" << QJsonObject() << false << 403 << "未登录或登录已过期" << "";
    QTest::newRow("cancelling an unknown order is a server error")
        << "POST" << "/api/v1/user/order/cancel?trade_no=none" << QJsonObject() << true << 500 << "订单不存在" << "";
    QTest::newRow("unknown path keeps its status")
        << "GET" << "/api/v1/user/nothing" << QJsonObject() << true << 404 << "接口不存在" << "";
}

void TestPanelStyle::failures()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(bool, signedIn);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, field);

    SimClient client(m_sim.baseUrl());
    // Rows that are not signed in still send a token, one the simulator never issued, rather than
    // none. The login and registration rows must get their answers in spite of it.
    client.setToken(signedIn ? m_token : QStringLiteral("expired-token"));
    const SimResponse response = method == QLatin1String("POST") ? client.post(path, body) : client.get(path);
    QCOMPARE(response.status, status);
    QVERIFY2(phpWordingProblem(response.body).isEmpty(), qPrintable(phpWordingProblem(response.body)));
    const QJsonObject answer = response.json();
    QCOMPARE(answer.value(QStringLiteral("message")).toString(), message);
    QVERIFY(!answer.contains(QStringLiteral("code")));
    if (field.isEmpty()) {
        // Compares the whole key list, so any member besides "message" fails the row, "errors"
        // included.
        QCOMPARE(answer.keys(), QStringList{QStringLiteral("message")});
    } else {
        // Laravel's validation answer: the message is the first error.
        const QJsonObject errors = answer.value(QStringLiteral("errors")).toObject();
        QCOMPARE(errors.keys(), QStringList{field});
        QCOMPARE(errors.value(field).toArray().first().toString(), message);
    }
}

void TestPanelStyle::cleanStyleKeepsPlainShapes()
{
    // The style is chosen when the process starts, so this test needs a simulator of its own
    // beside m_sim.
    PanelSimProcess sim;
    QVERIFY2(sim.start({QStringLiteral("--quiet"), QStringLiteral("--style"), QStringLiteral("clean")}),
             qPrintable(sim.errorString()));
    SimClient client(sim.baseUrl());
    const SimResponse refused = client.post(QStringLiteral("/api/v1/passport/auth/login"),
                                            QJsonObject{{"email", kDemoEmail}, {"password", "not-the-password"}});
    QCOMPARE(refused.status, 400);
    // Whole objects are compared, so an extra member would fail. The same wrong password gives 500
    // and no "code" in the realistic style.
    QCOMPARE(refused.json(), (QJsonObject{{"code", 400}, {"message", "邮箱或密码错误"}}));
    QVERIFY(refused.body.contains(QStringLiteral("邮箱").toUtf8()));

    const SimResponse invalid = client.post(QStringLiteral("/api/v1/passport/auth/register"),
                                            QJsonObject{{"email", "no-at-sign"}, {"password", "long-enough-1"}});
    QCOMPARE(invalid.status, 422);
    QCOMPARE(invalid.json(), (QJsonObject{{"code", 422}, {"message", "邮箱格式不正确"}}));

    // Uses the same client as the request below, which counts on the login just made, as
    // setToken() is not called here.
    QVERIFY(!client.login(kDemoEmail, kDemoPassword).isEmpty());
    const SimResponse subscription = client.get(QStringLiteral("/api/v1/user/getSubscribe"));
    QCOMPARE(subscription.json().keys(), QStringList{QStringLiteral("data")});
    // A double holds whole numbers exactly up to 2^53, so this comparison needs no tolerance.
    QCOMPARE(subscription.data()[QStringLiteral("transfer_enable")], QJsonValue(107374182400.0));
    QVERIFY(subscription.body.contains("\"http://") || !subscription.body.contains("\\/"));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestPanelStyle)
#include "tst_panel_style.moc"
