/*
 * Checks how ApiException turns panel envelopes, raw response bodies and network failures into a
 * code, a message and an optional HTTP status, and how resolveApiBaseUrls builds its address list.
 * Most checks are tables: Qt Test calls the slot ending in _data first, then runs the slot of the
 * same name once per row, with QFETCH reading the columns by name. The rows hold the exact codes
 * and texts, so changing one in the client means changing it here as well. The tests share no
 * members; the environment test changes a process-wide variable and unsets it near its end.
 */
#include "api/api_config.h"
#include "api/api_exception.h"

#include <QTest>

using nlohmann::ordered_json;

namespace {
// Malformed text makes parse throw, so a typing error in a row's JSON shows up as a failed test
// and not as an empty value.
ordered_json json(const QByteArray &text)
{
    return ordered_json::parse(text.toStdString());
}
} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration, so a new test only has to be added under Q_SLOTS.
class TestApiException : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromEnvelope_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("numeric code with message") << QByteArray("{\"code\":1,\"message\":\"余额不足\"}") << 200 << "API_1" << "余额不足";
        // Fractions are cut toward zero: 1.9 gives API_1, and -2.5 below gives API_-2, where
        // rounding down would give API_-3.
        QTest::newRow("fraction truncated") << QByteArray("{\"code\":1.9,\"message\":\"m\"}") << 200 << "API_1" << "m";
        QTest::newRow("negative fraction") << QByteArray("{\"code\":-2.5,\"message\":\"m\"}") << 200 << "API_-2" << "m";
        // 1e20 is beyond the range of a 64-bit integer, so the digits cannot come from a plain
        // integer conversion. The code has to carry the full number, without an exponent.
        QTest::newRow("huge number does not overflow") << QByteArray("{\"code\":1e20,\"message\":\"m\"}") << 200 << "API_100000000000000000000" << "m";
        // Envelope codes 401 and 403 get the AUTH_ prefix even inside an HTTP 200. The default
        // message still follows the HTTP status, so 200 yields the general text and not the one
        // about an expired login.
        QTest::newRow("401 as number") << QByteArray("{\"code\":401.0}") << 200 << "AUTH_401" << "请求失败，请稍后再试";
        QTest::newRow("403 as text in HTTP 200") << QByteArray("{\"code\":\" 403 \"}") << 200 << "AUTH_403" << "请求失败，请稍后再试";
        // Text codes are trimmed and put in upper case, and a run of other characters becomes one
        // underscore: "invalid token!! " loses its last blank, then "!!" turns into the single
        // closing "_".
        QTest::newRow("text code normalized") << QByteArray("{\"code\":\"invalid token!! \",\"msg\":\"x\"}") << 200 << "INVALID_TOKEN_" << "x";
        QTest::newRow("text code with punctuation at the end") << QByteArray("{\"code\":\"rate.limit-hit?\"}") << 429 << "RATE_LIMIT_HIT_" << "请求过于频繁，请稍后再试";
        // A code sent as text gets no API_ prefix, unlike the same code sent as a number. Only 401
        // and 403 are treated alike in both forms.
        QTest::newRow("numeric text stays") << QByteArray("{\"code\":\"500\"}") << 200 << "500" << "请求失败，请稍后再试";
        QTest::newRow("boolean code") << QByteArray("{\"code\":true}") << 200 << "TRUE" << "请求失败，请稍后再试";
        // A null code counts as missing, so the search goes on to error_code; the row below shows
        // errorCode being used when it is the only one present.
        QTest::newRow("null code falls to error_code") << QByteArray("{\"code\":null,\"error_code\":\"expired\"}") << 400 << "EXPIRED" << "请求失败，请稍后再试";
        QTest::newRow("errorCode last") << QByteArray("{\"errorCode\":7}") << 400 << "API_7" << "请求失败，请稍后再试";
        // With no usable code in the envelope, the code is built from the HTTP status: 422 gives
        // HTTP_422, while 401 and 403 give AUTH_401 and AUTH_403.
        QTest::newRow("blank code uses the status") << QByteArray("{\"code\":\"  \",\"message\":\"m\"}") << 422 << "HTTP_422" << "m";
        QTest::newRow("only a message") << QByteArray("{\"message\":\"邮箱已存在\"}") << 422 << "HTTP_422" << "邮箱已存在";
        // A blank, empty or null text is passed over in favour of the next key: message, then msg,
        // then error. The text that is taken is trimmed first.
        QTest::newRow("blank message, msg taken") << QByteArray("{\"message\":\"  \",\"msg\":\" 用 msg \"}") << 400 << "HTTP_400" << "用 msg";
        QTest::newRow("null message, error taken") << QByteArray("{\"message\":null,\"msg\":\"\",\"error\":\"e\"}") << 400 << "HTTP_400" << "e";
        QTest::newRow("detail last") << QByteArray("{\"detail\":\"d\"}") << 401 << "AUTH_401" << "d";
        QTest::newRow("number as message") << QByteArray("{\"message\":42}") << 400 << "HTTP_400" << "42";
        // From here on the envelope is empty, so both the code and the message come from the HTTP
        // status alone.
        QTest::newRow("nothing usable: default for 401") << QByteArray("{}") << 401 << "AUTH_401" << "登录已过期，请重新登录";
        QTest::newRow("default for 403") << QByteArray("{}") << 403 << "AUTH_403" << "没有权限或登录已失效";
        QTest::newRow("default for 404") << QByteArray("{}") << 404 << "HTTP_404" << "接口不存在，请检查面板版本";
        QTest::newRow("default for 408") << QByteArray("{}") << 408 << "HTTP_408" << "请求超时，请稍后再试";
        QTest::newRow("default for 503") << QByteArray("{}") << 503 << "HTTP_503" << "面板服务暂时不可用，请稍后再试";
        // 501 gets the general text although 500, 502 and 503 get the one about the service being
        // unavailable, so the choice is not made for all 5xx statuses together.
        QTest::newRow("default for 501") << QByteArray("{}") << 501 << "HTTP_501" << "请求失败，请稍后再试";
    }

    void fromEnvelope()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const ApiException error = ApiException::fromEnvelope(json(envelope), status);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.statusCode(), std::optional<int>(status));
        // what() has to return the same message as UTF-8, or Chinese text would be garbled
        // wherever the error is handled as a std::exception.
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }

    void fromBody_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("500 empty") << "" << 500 << "HTTP_500" << "面板服务暂时不可用，请稍后再试";
        // A body of blanks and line breaks counts as empty, so the default text for the status is
        // used.
        QTest::newRow("501 blank") << " \n " << 501 << "HTTP_501" << "请求失败，请稍后再试";
        // Markup is nothing to show: the status speaks instead.
        QTest::newRow("502 HTML page") << "\n<html><body>Bad Gateway</body></html>\n" << 502 << "HTTP_502" << "面板服务暂时不可用，请稍后再试";
        QTest::newRow("markup with an image") << "<img src=\"http://127.0.0.1:1/x\">" << 400 << "HTTP_400" << "请求失败，请稍后再试";
        // Other text is cut to 200 characters, never inside a surrogate pair.
        QTest::newRow("long text cut") << QString(500, QLatin1Char('x')) << 500 << "HTTP_500" << QString(200, QLatin1Char('x'));
        QTest::newRow("200 characters kept") << QString(200, QLatin1Char('y')) << 500 << "HTTP_500" << QString(200, QLatin1Char('y'));
        // Each emoji takes two UTF-16 units, so the text is 203 units long. A cut at 200 would
        // keep only the first half of the first emoji, so the cut moves back to 199.
        QTest::newRow("cut before a split pair") << QString(199, QLatin1Char('z')) + QStringLiteral("😀😀") << 500 << "HTTP_500"
                                                << QString(199, QLatin1Char('z'));
        // Only a JSON object is read as an envelope. Other valid JSON, such as this array, is
        // shown as plain text.
        QTest::newRow("JSON that is not an object") << "[\"x\"]" << 400 << "HTTP_400" << "[\"x\"]";
        // Once the body parses as an object the envelope rules apply, so the code is API_10 from
        // the field and not HTTP_400 from the status.
        QTest::newRow("envelope") << " {\"code\":10,\"msg\":\"坏了\"} " << 400 << "API_10" << "坏了";
        QTest::newRow("401 plain text") << "Unauthorized" << 401 << "AUTH_401" << "Unauthorized";
    }

    void fromBody()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        const ApiException error = ApiException::fromBody(body, status);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.statusCode(), std::optional<int>(status));
    }

    void networkDetail_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("message");
        // The detail is trimmed and placed after a colon. When it is blank, as in the next row,
        // the colon goes too, so the sentence still reads correctly.
        QTest::newRow("with detail") << QStringLiteral(" 请求超时（25s） ")
                                     << QStringLiteral("无法连接面板服务器：请求超时（25s）。Windows 登录请求已使用直连模式，不依赖本机 VPN/代理。");
        QTest::newRow("blank detail") << QStringLiteral("  ")
                                      << QStringLiteral("无法连接面板服务器。Windows 登录请求已使用直连模式，不依赖本机 VPN/代理。");
    }

    void networkDetail()
    {
        QFETCH(QString, detail);
        QFETCH(QString, message);
        const ApiException error = ApiException::networkDetail(detail);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.code(), QStringLiteral("NETWORK_UNREACHABLE"));
        // No HTTP answer arrived, so there is no status to report, and the failure must not be
        // mistaken for an expired login.
        QCOMPARE(error.statusCode(), std::nullopt);
        QVERIFY(!error.isUnauthorized());
    }

    void isSuccessCode_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("success");
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("0") << QByteArray("0") << true;
        QTest::newRow("200.0") << QByteArray("200.0") << true;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("text 0 with blanks") << QByteArray("\" 0 \"") << true;
        QTest::newRow("Success in any case") << QByteArray("\"SuCCess\"") << true;
        // Empty text counts as success just like null, while "ok" does not: the accepted words are
        // matched, not guessed from their meaning.
        QTest::newRow("empty text") << QByteArray("\"\"") << true;
        // A boolean is not converted to a number here, otherwise false would equal 0 and pass as
        // success.
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("other text") << QByteArray("\"ok\"") << false;
    }

    void isSuccessCode()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, success);
        QCOMPARE(ApiException::isSuccessCode(json(value)), success);
    }

    void isUnauthorized_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status"); // 0: none
        QTest::addColumn<bool>("unauthorized");
        QTest::newRow("status 401") << "HTTP_X" << 401 << true;
        QTest::newRow("status 403") << "API_1" << 403 << true;
        // The status and the code are checked independently, and either one is enough: here the
        // status is 200 and only the code reveals the refusal.
        QTest::newRow("envelope 401 in a 200") << "AUTH_401" << 200 << true;
        QTest::newRow("code AUTH_403 without status") << "AUTH_403" << 0 << true;
        QTest::newRow("500") << "HTTP_500" << 500 << false;
        QTest::newRow("network") << "NETWORK_UNREACHABLE" << 0 << false;
    }

    void isUnauthorized()
    {
        QFETCH(QString, code);
        QFETCH(int, status);
        QFETCH(bool, unauthorized);
        // The table cannot leave an int out, so 0 stands for a missing status and is turned into
        // nullopt here.
        const ApiException error(QStringLiteral("m"), code, status ? std::optional<int>(status) : std::nullopt);
        QCOMPARE(error.isUnauthorized(), unauthorized);
    }

    void resolveBaseUrls_data()
    {
        QTest::addColumn<QString>("endpoints");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("five in order") << "https://a,https://b,https://c,https://d,https://e" << "https://a"
                                       << QStringList{"https://a", "https://b", "https://c", "https://d", "https://e"};
        QTest::newRow("trimmed, empty and repeated skipped") << " https://a , ,https://b,https://a,," << "https://a"
                                                             << QStringList{"https://a", "https://b"};
        QTest::newRow("fallback appended when missing") << "https://b" << " https://a " << QStringList{"https://b", "https://a"};
        // The limit of five also covers the fallback: "6" is cut off and "7" finds no room.
        QTest::newRow("at most five") << "1,2,3,4,5,6" << "7" << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("nothing") << " , " << "" << QStringList{};
    }

    void resolveBaseUrls()
    {
        QFETCH(QString, endpoints);
        QFETCH(QString, fallback);
        QFETCH(QStringList, expected);
        QCOMPARE(resolveApiBaseUrls(endpoints, fallback), expected);
    }

    void overrideReplacesTheBuiltInList()
    {
        // nullopt means no override, which gives the built-in list to compare with.
        const QStringList builtIn = resolveApiBaseUrls(std::nullopt);
        QCOMPARE(resolveApiBaseUrls(QStringLiteral(" http://127.0.0.1:1/p , http://127.0.0.1:2,")),
                 (QStringList{"http://127.0.0.1:1/p", "http://127.0.0.1:2"}));
        // An override without a single usable entry is treated as no override, so the client is
        // not left without a server.
        QCOMPARE(resolveApiBaseUrls(QStringLiteral(" , ")), builtIn);
    }

    // Development builds (tests, demo) take the environment's list; a release
    // build ignores it (the package test runs the packaged client against it).
    void environmentOverridesOnlyInDevelopmentBuilds()
    {
        const QStringList builtIn = resolveApiBaseUrls(std::nullopt);
        // The variable is set while the process runs. In a development build the calls below must
        // see each change, so the list cannot be cached from an earlier call.
        qputenv("VEYRA_API_BASE_URLS", " http://127.0.0.1:1/p , http://127.0.0.1:2,");
        const QStringList expected = devOverridesEnabled() ? QStringList{"http://127.0.0.1:1/p", "http://127.0.0.1:2"} : builtIn;
        QCOMPARE(resolveApiBaseUrls(), expected);

        // Unset or blank: the built-in list of https hosts.
        qputenv("VEYRA_API_BASE_URLS", " , ");
        QCOMPARE(resolveApiBaseUrls(), builtIn);
        // Unsetting differs from the blank value above, so both are checked; it also keeps the
        // override away from later tests.
        qunsetenv("VEYRA_API_BASE_URLS");
        QCOMPARE(resolveApiBaseUrls(), builtIn);
        QVERIFY(!builtIn.isEmpty() && builtIn.size() <= 5);
        for (const QString &url : builtIn)
            QVERIFY2(url.startsWith(QLatin1String("https://")), qPrintable(url));
    }

    void userMessagePrefersThePanelText()
    {
        const QString fallback = QStringLiteral("加载失败，请稍后再试");
        // make_exception_ptr wraps the exceptions without throwing them, which is the form
        // userMessage takes.
        const auto panel = std::make_exception_ptr(ApiException(QStringLiteral("套餐已下架"), QStringLiteral("API_ERROR")));
        const auto other = std::make_exception_ptr(std::runtime_error("boom"));
        QCOMPARE(ApiException::userMessage(panel, fallback), QStringLiteral("套餐已下架"));
        // Text from other exception types, such as "boom", is not meant for users, so the caller's
        // fallback is shown. A null pointer gets the fallback too.
        QCOMPARE(ApiException::userMessage(other, fallback), fallback);
        QCOMPARE(ApiException::userMessage(nullptr, fallback), fallback);
    }
};

// The tests need no display, so this main creates a QCoreApplication. The .moc include after it
// brings in the meta-object code, which a class with Q_OBJECT declared in a .cpp file needs.
QTEST_GUILESS_MAIN(TestApiException)
#include "tst_api_exception.moc"
