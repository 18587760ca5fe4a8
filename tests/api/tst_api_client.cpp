/*
 * Runs the API client against loopback servers and checks which base URL it asks, what it sends,
 * and how answers become JSON values or an ApiException. Before each test the storage folder is
 * emptied and a file store with a token store on top is built anew; the test then points a client
 * at a list of base URLs. The client walks that list as a ring from the last URL that answered and
 * saves the working one in the background, so tests poll the stored value. An HTTP answer within
 * the size limit ends the walk, while a transport failure moves on unless a POST may already have
 * arrived.
 */
#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/token_store.h"
#include "panel_fixture.h"
#include "storage/file_write_queue.h"
#include "storage/storage_worker.h"
#include "storage/windows_file_key_value_store.h"

#include "run_sync.h"

#include <QNetworkProxy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>

#include <sys/resource.h>

#include <chrono>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

// The connect limit comes first, then the limit for the whole request. The 400 ms also appear in
// an expected message, as "0.4s", so changing them here means changing that text.
const ApiClientLimits shortLimits{2000ms, 400ms};

// Prints compact JSON, so values are compared as text. ordered_json keeps the members in the order
// they arrived, which makes a changed order a failure as well.
QString text(const ordered_json &value)
{
    return QString::fromStdString(value.dump());
}

// A source that has no id to offer, so the token store under test does not depend on the machine
// it runs on.
TokenStore::HardwareIdSource noHardwareId()
{
    return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
}

// A hand-written HTTP server for answers QHttpServer cannot give: it reads a
// request, then sends `head` and, when `endless`, body chunks without end.
class StreamingServer
{
public:
    StreamingServer(QByteArray head, bool endless) : m_head(std::move(head)), m_endless(endless)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting connections, hence the loop
            // until none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    // Marks the socket as answered, so further bytes on the same connection do not
                    // send the head a second time.
                    socket->setProperty("answered", true);
                    socket->write(m_head);
                    if (m_endless)
                        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
                            // Each chunk announces 10000 in hexadecimal, which is the 0x10000 =
                            // 65536 bytes that follow. A new one is queued only while less than
                            // 256 KiB wait to be sent: the server shares the process whose peak
                            // memory the size test measures, so its own queue has to stay small.
                            if (socket->bytesToWrite() < 256 * 1024)
                                socket->write("10000\r\n" + QByteArray(0x10000, 'x') + "\r\n");
                        });
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int connections = 0;

private:
    QByteArray m_head;
    bool m_endless;
    // Declared last, so it is destroyed first and takes its sockets along before the head that
    // their handlers send goes away.
    QTcpServer m_server;
};

// The peak resident memory of this process so far, in KiB.
long peakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // This is a high-water mark that never falls, so only the growth between two readings says
    // anything about the code run in between. Linux gives it in KiB.
    return usage.ru_maxrss;
}

} // namespace

class TestApiClient : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run; init() empties it, so a base URL or token stored by one test
    // cannot steer the next.
    QTemporaryDir m_home;
    std::shared_ptr<WindowsFileKeyValueStore> m_file;
    std::unique_ptr<TokenStore> m_tokens;

    // Reads the key under which the client saves its working base URL, through the same file store
    // that the token store was given. No value means that nothing has been saved yet.
    std::optional<QString> storedBaseUrl()
    {
        return runSync(m_file->read(QStringLiteral("panel_base_url")));
    }

    // Runs the task to its end and hands back the ApiException it threw; other exceptions pass
    // through. A task that succeeds yields an exception with placeholder texts that no test
    // expects, so an unexpected success fails at the first comparison.
    static ApiException failureOf(QCoro::Task<ordered_json> task)
    {
        try {
            runSync(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        return ApiException(QStringLiteral("<no failure>"), QStringLiteral("<none>"));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        QDir(m_home.path()).removeRecursively();
        // Has to be set before _defaultFile() works out the path, or the store would not land in
        // the test's folder.
        qputenv("LOCALAPPDATA", QFile::encodeName(m_home.path()));
        m_file = std::make_shared<WindowsFileKeyValueStore>(WindowsFileKeyValueStore::_defaultFile());
        m_tokens = std::make_unique<TokenStore>(m_file, noHardwareId());
    }

    void cleanup()
    {
        // Base-URL saves run unawaited: they land before the next test clears the folder.
        QTRY_VERIFY(StorageWorker::pool().activeThreadCount() == 0 && FileWriteQueue::waiting(m_file->file()) == 0);
        m_tokens.reset();
        m_file.reset();
    }

    void ringFailoverFromTheStoredBaseUrl_data()
    {
        QTest::addColumn<int>("stored");          // index in the list, -1 none, 9 a URL not in the list
        QTest::addColumn<QList<int>>("answering"); // the others refuse connections
        QTest::addColumn<int>("answeredBy");
        // The order of attempts from index 2 is 2, 3, 4, 0, 1. Here 2 refuses and 3 answers, so 0
        // is never asked although it would answer too.
        QTest::newRow("starts at the stored third") << 2 << QList<int>{0, 3} << 3;
        // 2, 3 and 4 refuse, then the ring goes on at 0, which answers before 1 gets its turn.
        QTest::newRow("wraps to the first before the second") << 2 << QList<int>{0, 1} << 0;
        QTest::newRow("wraps to the second") << 2 << QList<int>{1} << 1;
        QTest::newRow("stored is the answering one") << 4 << QList<int>{0, 4} << 4;
        QTest::newRow("nothing stored: from the first") << -1 << QList<int>{1, 4} << 1;
        // A stored URL that matches no entry counts like none: the walk starts at 0, 0 and 1
        // refuse, and 2 answers.
        QTest::newRow("stored URL no longer listed") << 9 << QList<int>{2, 3} << 2;
    }

    void ringFailoverFromTheStoredBaseUrl()
    {
        QFETCH(int, stored);
        QFETCH(QList<int>, answering);
        QFETCH(int, answeredBy);
        std::vector<std::unique_ptr<PanelFixture>> panels;
        QStringList urls;
        // Each answering panel returns its own index as data, so the answer tells which one was
        // reached. Refusing entries keep an empty slot, so that an index means the same in both
        // lists.
        for (int i = 0; i < 5; ++i) {
            if (answering.contains(i)) {
                panels.push_back(std::make_unique<PanelFixture>());
                panels.back()->answerWith({200, "application/json", QByteArray("{\"data\":") + QByteArray::number(i) + "}"});
                urls << panels.back()->baseUrl();
            } else {
                panels.push_back(nullptr);
                urls << refusedBaseUrl();
            }
        }
        // Awaited before the client exists, so the stored value is in place when the first request
        // picks its start. Index 9 stands for a URL outside the list.
        if (stored >= 0)
            runSync(m_file->write(QStringLiteral("panel_base_url"), stored < 5 ? urls[stored] : QStringLiteral("https://gone.example")));

        ApiClient client(*m_tokens, urls, shortLimits);
        QCOMPARE(text(runSync(client.get(QStringLiteral("/api/v1/user/info")))), QString::number(answeredBy));
        QCOMPARE(client.workingIndex(), answeredBy);
        QTRY_COMPARE(storedBaseUrl(), std::optional<QString>(urls[answeredBy]));

        // The next request goes straight to the one that answered.
        for (int i : answering)
            panels[i]->requests.clear();
        // The earlier recordings were cleared, so exactly one request at the panel that answered,
        // and none at the other, shows that the ring was not walked from its old start again.
        QCOMPARE(text(runSync(client.get(QStringLiteral("/api/v1/user/info")))), QString::number(answeredBy));
        for (int i : answering)
            QCOMPARE(int(panels[i]->requests.size()), i == answeredBy ? 1 : 0);
    }

    // The first panel takes the request and stays silent until the 400 ms limit, which moves a GET
    // on. The 401 from the second is a failure for the caller but still an answer, so that URL
    // becomes the working one and is saved.
    void timeoutThenUnauthorized()
    {
        PanelFixture silent;
        silent.answerWith({200, "application/json", "{}", true});
        PanelFixture refusing;
        refusing.answerWith({401, "application/json", "{\"message\":\"token expired\"}"});
        ApiClient client(*m_tokens, {silent.baseUrl(), refusing.baseUrl()}, shortLimits);

        const ApiException error = failureOf(client.get(QStringLiteral("/api/v1/user/info")));
        QCOMPARE(error.code(), QStringLiteral("AUTH_401"));
        QCOMPARE(error.statusCode(), std::optional<int>(401));
        QCOMPARE(error.message(), QStringLiteral("token expired"));
        QVERIFY(error.isUnauthorized());
        QCOMPARE(int(silent.requests.size()), 1);
        QCOMPARE(client.workingIndex(), 1);
        QTRY_COMPARE(storedBaseUrl(), std::optional<QString>(refusing.baseUrl()));
    }

    void productionLimits()
    {
        // Checked on the bare struct and again on a client built without limits, so a default
        // changed in either place is noticed.
        const ApiClientLimits defaults;
        QCOMPARE(defaults.connect, 10000ms);
        QCOMPARE(defaults.request, 25000ms);
        ApiClient client(*m_tokens, {QStringLiteral("https://panel.example")});
        QCOMPARE(client.limits().connect, 10000ms);
        QCOMPARE(client.limits().request, 25000ms);
    }

    void connectLimitGivesUpOnAServerThatNeverAccepts()
    {
#ifndef Q_OS_UNIX
        QSKIP("the never-accepting listener is built with POSIX sockets");
#else
        FullListener hole;
        QVERIFY(hole.isValid());
        PanelFixture next;
        next.answerWith({200, "application/json", "{\"data\":2}"});
        // The request limit is far off: only the connect limit can end the first attempt in time.
        ApiClient client(*m_tokens, {hole.baseUrl()}, ApiClientLimits{300ms, 40s});
        // With a single URL there is nowhere to go on to, so the error of the connect time-out
        // itself reaches the caller. It carries the network code and the wrapped detail text, just
        // like other transport failures.
        const ApiException error = failureOf(client.get(QStringLiteral("/api/v1/user/info")));
        QCOMPARE(error.code(), QStringLiteral("NETWORK_UNREACHABLE"));
        QCOMPARE(error.message(), ApiException::networkDetail(QStringLiteral("Connection timed out")).message());

        // A connect time-out is a transport failure: the next base URL is tried.
        ApiClient failingOver(*m_tokens, {hole.baseUrl(), next.baseUrl()}, ApiClientLimits{300ms, 40s});
        QCOMPARE(text(runSync(failingOver.get(QStringLiteral("/api/v1/user/info")))), QStringLiteral("2"));
        QCOMPARE(failingOver.workingIndex(), 1);
#endif
    }

    // The rows mix error statuses with 2xx answers whose body is of no use. What they share is
    // that the server did answer, and that alone has to keep the request from going to the second
    // URL.
    void anAnswerNeverFailsOver_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        const QByteArray json = "application/json";
        QTest::newRow("server error page") << 502 << QByteArray("text/html") << QByteArray("<html>Bad Gateway</html>") << "HTTP_502";
        QTest::newRow("unauthorized") << 401 << json << QByteArray("{\"message\":\"token expired\"}") << "AUTH_401";
        QTest::newRow("2xx that is not JSON") << 200 << QByteArray("text/html") << QByteArray("<html>ok</html>") << "API_ERROR";
        QTest::newRow("2xx cut short") << 200 << json << QByteArray("{\"data\":[1,") << "API_ERROR";
        QTest::newRow("2xx envelope failure") << 200 << json << QByteArray("{\"code\":1,\"message\":\"余额不足\"}") << "API_1";
    }

    void anAnswerNeverFailsOver()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        PanelFixture first;
        first.answerWith({status, contentType, body});
        PanelFixture second;
        // A good answer waits at the second URL, so failing over by mistake would turn the
        // expected failure into a success and also show in the request count.
        second.answerWith({200, "application/json", "{\"data\":2}"});
        ApiClient client(*m_tokens, {first.baseUrl(), second.baseUrl()}, shortLimits);

        const ApiException error = failureOf(client.get(QStringLiteral("/api/v1/user/info")));
        QCOMPARE(error.code(), code);
        // The status is that of the HTTP answer even when the code comes from the body: the
        // envelope failure has code API_1 with status 200.
        QCOMPARE(error.statusCode(), std::optional<int>(status));
        QCOMPARE(int(first.requests.size()), 1);
        QCOMPARE(int(second.requests.size()), 0);
        QCOMPARE(client.workingIndex(), 0);
    }

    void slowAnswerIsNoConnectTimeout()
    {
        // Connected at once, answered after the connect limit: the request limit applies.
        PanelFixture slow;
        CannedReply reply{200, "application/json", "{\"data\":1}"};
        // 600 ms lies between the two limits of 150 and 5000 ms. A connect timer still running
        // after the connection was made would end this request at 150 ms.
        reply.delayMs = 600;
        slow.answerWith(reply);
        ApiClient client(*m_tokens, {slow.baseUrl()}, ApiClientLimits{150ms, 5000ms});
        QCOMPARE(text(runSync(client.get(QStringLiteral("/api/v1/user/info")))), QStringLiteral("1"));
    }

    // When every URL fails, the last failure decides what the caller sees: refused then silent
    // gives the time-out text, silent then refused gives the refusal.
    void failureWhenNothingAnswers_data()
    {
        QTest::addColumn<QStringList>("kinds"); // "refused", "silent", "invalid"
        QTest::addColumn<QString>("message");   // "<refused>": the connection-refused text
        QTest::addColumn<QString>("code");
        const QString network = QStringLiteral("NETWORK_UNREACHABLE");
        QTest::newRow("last one timed out") << QStringList{"refused", "silent"}
                                            << ApiException::networkDetail(QStringLiteral("请求超时（0.4s）")).message() << network;
        QTest::newRow("last one refused") << QStringList{"silent", "refused"} << "<refused>" << network;
        // A URL that cannot be used was never tried over the network, so as the last entry it
        // gives API_ERROR instead of the network code.
        QTest::newRow("last one unusable") << QStringList{"refused", "invalid"} << QStringLiteral("面板地址无效：not a url") << "API_ERROR";
        // With no URL there is nothing to attempt, and the message names the missing setting.
        QTest::newRow("empty list") << QStringList{} << QStringLiteral("面板地址未配置，请设置 API_BASE_URL") << "API_ERROR";
    }

    void failureWhenNothingAnswers()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QString, message);
        QFETCH(QString, code);
        PanelFixture silent;
        silent.answerWith({200, "application/json", "{}", true});
        QStringList urls;
        for (const QString &kind : kinds)
            urls << (kind == QLatin1String("refused") ? refusedBaseUrl() : kind == QLatin1String("silent") ? silent.baseUrl() : QStringLiteral("not a url"));
        ApiClient client(*m_tokens, urls, shortLimits);

        const ApiException error = failureOf(client.get(QStringLiteral("/api/v1/user/info")));
        QCOMPARE(error.code(), code);
        // No HTTP answer came back, so there is no status to report.
        QCOMPARE(error.statusCode(), std::nullopt);
        // The rest of this text comes from the network layer, so only the fixed beginning and the
        // word "refused" are compared.
        if (message == QLatin1String("<refused>")) {
            QVERIFY2(error.message().startsWith(QStringLiteral("无法连接面板服务器：")) && error.message().contains(QLatin1String("refused")),
                     qPrintable(error.message()));
        } else {
            QCOMPARE(error.message(), message);
        }
        // Saving is reserved for a URL that answered; after a round of failures the next start
        // must not be steered by one of them.
        QCOMPARE(storedBaseUrl(), std::nullopt);
    }

    // Base and path are joined with exactly one slash, whether both bring one, as in "/panel/"
    // with "/api/v1/user/info", or neither does. A query in the path has to stay a query: if its
    // question mark were escaped, it would arrive as part of the path.
    void requestUrls_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedPath");
        QTest::addColumn<QString>("expectedQuery");
        QTest::newRow("host only") << "" << "/api/v1/user/info" << "/api/v1/user/info" << "";
        QTest::newRow("one segment") << "/panel" << "/api/v1/user/info" << "/panel/api/v1/user/info" << "";
        QTest::newRow("one segment with slash") << "/panel/" << "/api/v1/user/info" << "/panel/api/v1/user/info" << "";
        QTest::newRow("path without leading slash") << "" << "api/v1/user/info" << "/api/v1/user/info" << "";
        QTest::newRow("ticket detail query") << "" << "/api/v1/user/ticket/fetch?id=42" << "/api/v1/user/ticket/fetch" << "id=42";
        QTest::newRow("checkout query") << "/p" << "/api/v1/user/order/checkout?trade_no=T1&method=3"
                                        << "/p/api/v1/user/order/checkout" << "trade_no=T1&method=3";
        QTest::newRow("trailing question mark") << "" << "/api/v1/user/ticket/fetch?" << "/api/v1/user/ticket/fetch" << "";
    }

    void requestUrls()
    {
        QFETCH(QString, basePath);
        QFETCH(QString, path);
        QFETCH(QString, expectedPath);
        QFETCH(QString, expectedQuery);
        // Without a canned reply the fixture answers 200 with an empty JSON object, which is
        // enough for the request to succeed.
        PanelFixture panel;
        ApiClient client(*m_tokens, {panel.baseUrl(basePath)}, shortLimits);
        runSync(client.get(path));
        QCOMPARE(int(panel.requests.size()), 1);
        QCOMPARE(panel.requests[0].path, expectedPath);
        QCOMPARE(panel.requests[0].query, expectedQuery);
    }

    void unusableBaseUrls_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("no scheme") << "panel.example";
        QTest::newRow("no host") << "https://";
        QTest::newRow("malformed") << "https://exa mple.com";
    }

    void unusableBaseUrls()
    {
        QFETCH(QString, baseUrl);
        // Asked directly, without a client: an unusable base URL gives no value rather than an
        // exception, which lets the caller treat it as one more failed entry of the list.
        QCOMPARE(ApiClient::_buildUri(baseUrl, QStringLiteral("/api/v1/user/info")), std::nullopt);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");    // the value as JSON text, or empty for a failure
        QTest::addColumn<QString>("code");           // the failure's code
        QTest::addColumn<QString>("message");        // the failure's message
        const QByteArray json = "application/json";
        // A 2xx answer without a body is a null value, not a parse failure.
        QTest::newRow("empty body") << 200 << json << QByteArray() << QByteArray("null") << "" << "";
        QTest::newRow("list") << 200 << json << QByteArray("[1,{\"a\":2}]") << QByteArray("[1,{\"a\":2}]") << "" << "";
        // A "data" member that is present but null is still unwrapped, to null. Only when the
        // member is missing, as in the next row, is the whole object handed out, with b still
        // ahead of a.
        QTest::newRow("code 0, data null") << 200 << json << QByteArray("{\"code\":0,\"data\":null}") << QByteArray("null") << "" << "";
        QTest::newRow("no code, no data") << 200 << json << QByteArray("{\"b\":1,\"a\":2}") << QByteArray("{\"b\":1,\"a\":2}") << "" << "";
        QTest::newRow("code null counts as success") << 200 << json << QByteArray("{\"code\":null,\"data\":\"x\"}") << QByteArray("\"x\"") << "" << "";
        QTest::newRow("success text") << 200 << json << QByteArray("{\"code\":\"success\",\"data\":5}") << QByteArray("5") << "" << "";
        QTest::newRow("envelope failure") << 200 << json << QByteArray("{\"code\":1,\"message\":\"余额不足\"}") << QByteArray() << "API_1" << "余额不足";
        // The code is text here and the HTTP status is 200, yet it maps to the same AUTH_401 as a
        // real 401. Without a message in the body the general text is used.
        QTest::newRow("envelope 401 in a 200") << 200 << json << QByteArray("{\"code\":\"401\"}") << QByteArray() << "AUTH_401" << "请求失败，请稍后再试";
        QTest::newRow("2xx that is not JSON") << 200 << QByteArray("text/html") << QByteArray("<html>ok</html>") << QByteArray() << "API_ERROR" << "响应解析失败";
        // The markup is not shown to the user; a fixed text takes its place, the same one that an
        // empty 500 gets.
        QTest::newRow("HTML error page") << 502 << QByteArray("text/html") << QByteArray("\n<html><body>Bad Gateway</body></html>\n")
                                         << QByteArray() << "HTTP_502" << "面板服务暂时不可用，请稍后再试";
        QTest::newRow("500 empty") << 500 << json << QByteArray() << QByteArray() << "HTTP_500" << "面板服务暂时不可用，请稍后再试";
        QTest::newRow("422 with message") << 422 << json << QByteArray("{\"message\":\"邮箱已存在\"}") << QByteArray() << "HTTP_422" << "邮箱已存在";
        QTest::newRow("JSON without charset is UTF-8") << 200 << json << QByteArray("{\"data\":\"中文\"}") << QByteArray("\"中文\"") << "" << "";
        QTest::newRow("named charset") << 200 << QByteArray("text/plain; charset=\"utf-8\"") << QByteArray("{\"data\":\"中文\"}") << QByteArray("\"中文\"") << "" << "";
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        const QByteArray utf16Body = utf16.encode(QStringLiteral("{\"data\":\"中文\"}"));
        // The encoder writes no byte order mark by default, so the charset named in the header is
        // the only hint at how to read these bytes.
        QTest::newRow("UTF-16") << 200 << QByteArray("application/json;charset=UTF-16LE") << utf16Body << QByteArray("\"中文\"") << "" << "";
        // C3 A9 is one letter in UTF-8 but two characters in Latin-1. Printed as UTF-8 again,
        // these become C3 83 and C2 A9, so the expected bytes show which decoding was used.
        QTest::newRow("no content type is Latin-1") << 200 << QByteArray() << QByteArray("{\"data\":\"\xc3\xa9\"}") << QByteArray("\"\xc3\x83\xc2\xa9\"") << "" << "";
        // A lone E9 is not valid UTF-8, so this row succeeds only if an unknown charset falls back
        // to Latin-1 even though the type is JSON.
        QTest::newRow("unknown charset is Latin-1") << 200 << QByteArray("application/json; charset=x-unknown") << QByteArray("{\"data\":\"\xe9\"}")
                                                    << QByteArray("\"\xc3\xa9\"") << "" << "";
        // Nesting is limited: copying or printing a deeper value could overflow the stack.
        const auto nested = [](int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); };
        // The enclosing object counts as a level: 63 arrays make 64 in all and pass, while the 64
        // arrays of the next row make 65 and are refused.
        QTest::newRow("nesting at the limit") << 200 << json << "{\"data\":" + nested(63) + "}" << nested(63) << "" << "";
        QTest::newRow("nesting beyond the limit") << 200 << json << "{\"data\":" + nested(64) + "}" << QByteArray() << "API_ERROR"
                                                  << "响应解析失败";
        // Too deep to be parsed, so the error falls back to the start of the raw body: 200
        // characters, which are the 11 of the member's opening and 189 brackets.
        const QByteArray deepMessage = "{\"message\":" + nested(200000) + "}";
        QTest::newRow("error with a message nested too deep") << 500 << json << deepMessage << QByteArray() << "HTTP_500"
                                                              << QString::fromLatin1(deepMessage.left(200));
        QTest::newRow("error text by charset") << 400 << QByteArray("text/plain; charset=utf-8") << QByteArray("  参数错误  ")
                                               << QByteArray() << "HTTP_400" << "参数错误";
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QFETCH(QString, code);
        QFETCH(QString, message);
        PanelFixture panel;
        panel.answerWith({status, contentType, body});
        ApiClient client(*m_tokens, {panel.baseUrl()}, shortLimits);

        if (!expected.isEmpty()) {
            // The expected text is parsed and printed the same way as the answer, so spacing and
            // escapes in the table do not matter.
            QCOMPARE(text(runSync(client.get(QStringLiteral("/api/v1/x")))), text(ordered_json::parse(expected.toStdString())));
            return;
        }
        const ApiException error = failureOf(client.get(QStringLiteral("/api/v1/x")));
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        QCOMPARE(error.statusCode(), std::optional<int>(status));
        // An answer with an error status still marks its base URL as working.
        QTRY_COMPARE(storedBaseUrl(), std::optional<QString>(panel.baseUrl()));
    }

    void headersAndBodies_data()
    {
        QTest::addColumn<bool>("post");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QString>("token"); // empty: none stored
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("get with token") << false << true << "tok-1" << QByteArray("Bearer tok-1");
        // Asking for authorization without a stored token leaves the header out altogether instead
        // of sending "Bearer" with nothing behind it.
        QTest::newRow("get, auth but no token") << false << true << "" << QByteArray();
        // A token is stored here, but a request made without auth must not carry it.
        QTest::newRow("post without auth") << true << false << "tok-1" << QByteArray();
        QTest::newRow("post with token") << true << true << "tok-1" << QByteArray("Bearer tok-1");
    }

    void headersAndBodies()
    {
        QFETCH(bool, post);
        QFETCH(bool, auth);
        QFETCH(QString, token);
        QFETCH(QByteArray, authorization);
        if (!token.isEmpty())
            runSync(m_tokens->save(token, QStringLiteral("a@b"), QString(), false));
        PanelFixture panel;
        ApiClient client(*m_tokens, {panel.baseUrl()}, shortLimits);

        // Covers what could get lost on the way out: the order of the members, text outside ASCII,
        // which goes out as plain UTF-8, and a null member, which is sent rather than dropped.
        const ordered_json body = {{"subject", "标题"}, {"level", 0}, {"a", nullptr}};
        runSync(post ? client.post(QStringLiteral("/api/v1/y"), auth, body) : client.get(QStringLiteral("/api/v1/y"), auth));
        QCOMPARE(int(panel.requests.size()), 1);
        const RecordedRequest &request = panel.requests[0];
        QCOMPARE(request.method, post ? QByteArray("POST") : QByteArray("GET"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        // Compared separately because header() gives an empty value both for a missing header and
        // for an empty one; only hasHeader() tells them apart.
        QCOMPARE(request.hasHeader("authorization"), !authorization.isEmpty());
        QCOMPARE(request.header("authorization"), authorization);
        QCOMPARE(request.body, post ? QByteArray("{\"subject\":\"标题\",\"level\":0,\"a\":null}") : QByteArray());
    }

    void postWithoutBodySendsNothing()
    {
        PanelFixture panel;
        ApiClient client(*m_tokens, {panel.baseUrl()}, shortLimits);
        // Leaving out the body argument must send no bytes at all, neither "null" nor an empty
        // object.
        runSync(client.post(QStringLiteral("/api/v1/user/invite/save"), true));
        QCOMPARE(panel.requests.at(0).method, QByteArray("POST"));
        QCOMPARE(panel.requests.at(0).body, QByteArray());
    }

    // A client that follows 307 or 308 repeats the method and the body, here a password; after 301
    // or 302 the token could travel along. Both kinds are therefore handed back as plain answers.
    void redirectsAreAnswersNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("post");
        QTest::newRow("307 of a sign-in") << 307 << true;
        QTest::newRow("308 of a sign-in") << 308 << true;
        QTest::newRow("302 of a request with a token") << 302 << false;
        QTest::newRow("301 of a request with a token") << 301 << false;
    }

    void redirectsAreAnswersNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(bool, post);
        runSync(m_tokens->save(QStringLiteral("tok-1"), QStringLiteral("a@b"), QString(), false));
        // Serves as the redirect's target and as the second base URL at once, so its one request
        // count catches both following the redirect and failing over.
        PanelFixture elsewhere;
        PanelFixture mirror;
        CannedReply redirect{status, "text/html", "<html>Moved</html>"};
        redirect.headers = {{"Location", elsewhere.baseUrl(QStringLiteral("/api/v1/passport/auth/login")).toUtf8()}};
        mirror.answerWith(redirect);
        ApiClient client(*m_tokens, {mirror.baseUrl(), elsewhere.baseUrl()}, shortLimits);

        const ordered_json signIn = {{"email", "a@b"}, {"password", "secret"}};
        const ApiException error = failureOf(post ? client.post(QStringLiteral("/api/v1/passport/auth/login"), false, signIn)
                                                  : client.get(QStringLiteral("/api/v1/user/info")));
        // An answer of that mirror like any other non-2xx one: nobody else sees the request.
        QCOMPARE(error.code(), QStringLiteral("HTTP_%1").arg(status));
        QCOMPARE(error.message(), QStringLiteral("请求失败，请稍后再试"));
        QCOMPARE(int(mirror.requests.size()), 1);
        QCOMPARE(int(elsewhere.requests.size()), 0);
        QCOMPARE(client.workingIndex(), 0);
    }

    // An answer past 4 MiB is dropped and treated as if the connection had failed. The announced
    // length in the second row is 4194305, one byte more than 4 * 1024 * 1024 = 4194304.
    void oversizedAnswersAreTransportFailures_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("endless");
        QTest::newRow("endless chunked body") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                           "Transfer-Encoding: chunked\r\n\r\n")
                                              << true;
        // Refused by its announced length, without waiting for the bytes.
        QTest::newRow("announced length past the limit") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                                       "Content-Length: 4194305\r\n\r\n{")
                                                         << false;
        // The size counts before the status: this answer is reported as a network failure without
        // a status, not as HTTP_502.
        QTest::newRow("error page past the limit") << QByteArray("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 9999999999\r\n\r\n")
                                                   << false;
    }

    void oversizedAnswersAreTransportFailures()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, endless);
        StreamingServer flood(head, endless);
        PanelFixture next;
        next.answerWith({200, "application/json", "{\"data\":2}"});
        // The request limit is far off: only the size limit can end the request in time.
        const ApiClientLimits limits{2000ms, 20s};
        // Read before the client is built, so the growth covers its whole request. The bound
        // further down is 64 * 1024 KiB, or 64 MiB, which leaves room for buffers on top of the 4
        // MiB limit.
        const long peakBefore = peakResidentKiB();
        ApiClient client(*m_tokens, {flood.baseUrl()}, limits);
        const ApiException error = failureOf(client.get(QStringLiteral("/api/v1/plan/fetch")));
        QCOMPARE(error.code(), QStringLiteral("NETWORK_UNREACHABLE"));
        QCOMPARE(error.message(), ApiException::networkDetail(QStringLiteral("面板回答过大（超过 4 MiB）")).message());
        QCOMPARE(error.statusCode(), std::nullopt);
        // Held to the limit and a few buffers, not to what the server pushed.
        QVERIFY2(peakResidentKiB() - peakBefore < 64 * 1024, qPrintable(QString::number(peakResidentKiB() - peakBefore)));

        // A failure of that mirror: a GET goes on to the next one.
        ApiClient failingOver(*m_tokens, {flood.baseUrl(), next.baseUrl()}, limits);
        QCOMPARE(text(runSync(failingOver.get(QStringLiteral("/api/v1/plan/fetch")))), QStringLiteral("2"));
    }

    void answerAtTheSizeLimitIsTaken()
    {
        PanelFixture panel;
        // Exactly 4 MiB: only what is past the limit fails.
        const QByteArray filler(4 * 1024 * 1024 - 11, ' ');
        // The JSON text takes 10 bytes, the filler 4194304 - 11 and the last blank 1, together
        // exactly 4194304. Blanks after a JSON value are allowed, so the padding does not change
        // the result.
        panel.answerWith({200, "application/json", "{\"data\":1}" + filler + " "});
        QVERIFY(panel.listening());
        ApiClient client(*m_tokens, {panel.baseUrl()}, ApiClientLimits{2000ms, 20s});
        QCOMPARE(text(runSync(client.get(QStringLiteral("/api/v1/x")))), QStringLiteral("1"));
    }

    // Sending an order twice would store it twice, so a POST may move on only when no connection
    // was made. Once the first panel has the request, a stall or an oversized answer ends the
    // attempt, since the client cannot know whether the order was stored.
    void postIsResentOnlyWhenItCannotHaveArrived_data()
    {
        QTest::addColumn<QString>("first"); // "stalls", "refused", "never accepts", "too large"
        QTest::addColumn<bool>("succeeds"); // through the second base URL
        QTest::newRow("stored, then stalls past the limit") << "stalls" << false;
        QTest::newRow("stored, then answers too much") << "too large" << false;
        QTest::newRow("connection refused") << "refused" << true;
#ifdef Q_OS_UNIX
        QTest::newRow("connect time-out") << "never accepts" << true;
#endif
    }

    void postIsResentOnlyWhenItCannotHaveArrived()
    {
        QFETCH(QString, first);
        QFETCH(bool, succeeds);
        // Two mirrors of one panel: every order that reaches either is stored.
        int orders = 0;
        // Wraps a reply so that each request is counted before the answer is sent, even if that
        // answer hangs or is too large. The counter is captured by reference and is declared ahead
        // of the panels, so it outlives them.
        const auto storeOrder = [&orders](CannedReply reply) {
            return [&orders, reply](const RecordedRequest &) {
                ++orders;
                return reply;
            };
        };
        PanelFixture slow(storeOrder({200, "application/json", "{}", true}));
        // The 4 MiB of filler alone would reach the limit; the 11 bytes of JSON around it push the
        // body past it.
        PanelFixture flooding(storeOrder({200, "application/json", "{\"data\":\"" + QByteArray(4 * 1024 * 1024, 'x') + "\"}"}));
        PanelFixture second(storeOrder({200, "application/json", "{\"data\":\"T2\"}"}));
#ifdef Q_OS_UNIX
        FullListener hole;
#endif
        // The refusing address is the default and serves the "refused" row; the other rows replace
        // it below.
        QString firstUrl = refusedBaseUrl();
        if (first == QLatin1String("stalls"))
            firstUrl = slow.baseUrl();
        else if (first == QLatin1String("too large"))
            firstUrl = flooding.baseUrl();
#ifdef Q_OS_UNIX
        else if (first == QLatin1String("never accepts"))
            firstUrl = hole.baseUrl();
#endif
        // A short connect limit only where nothing ever accepts: elsewhere it
        // could fire on a loaded machine after the order was stored.
        const ApiClientLimits limits = first == QLatin1String("never accepts") ? ApiClientLimits{300ms, 1000ms} : ApiClientLimits{10s, 3s};
        ApiClient client(*m_tokens, {firstUrl, second.baseUrl()}, limits);

        const ordered_json order = {{"plan_id", 1}, {"period", "month_price"}};
        if (succeeds) {
            QCOMPARE(text(runSync(client.post(QStringLiteral("/api/v1/user/order/save"), true, order))), QStringLiteral("\"T2\""));
        } else {
            const ApiException error = failureOf(client.post(QStringLiteral("/api/v1/user/order/save"), true, order));
            QCOMPARE(error.code(), QStringLiteral("NETWORK_UNREACHABLE"));
            QCOMPARE(int(second.requests.size()), 0);
        }
        // One in every row: the second panel stored it after a failed connection, or the first one
        // did before its answer went wrong. This is checked before the GET below, because the
        // fixtures count that request as well.
        QCOMPARE(orders, 1);

        // A GET reads only: it still fails over whatever went wrong.
        if (!succeeds) {
            QCOMPARE(text(runSync(client.get(QStringLiteral("/api/v1/user/order/fetch")))), QStringLiteral("\"T2\""));
            QCOMPARE(int(second.requests.size()), 1);
        }
    }

    void releaseBuildsTalkHttpsOnly_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<bool>("httpsOnly");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << "https://panel.example" << true << true;
        // The scheme is compared without regard to case, so capitals must not get a URL refused.
        QTest::newRow("https in capitals") << "HTTPS://panel.example" << true << true;
        QTest::newRow("http in a release") << "http://panel.example" << true << false;
        // The rule is https and nothing else; refusing only http would let this one through.
        QTest::newRow("other scheme in a release") << "ftp://panel.example" << true << false;
        QTest::newRow("http in a development build") << "http://127.0.0.1:8080" << false << true;
    }

    void releaseBuildsTalkHttpsOnly()
    {
        QFETCH(QString, baseUrl);
        QFETCH(bool, httpsOnly);
        QFETCH(bool, usable);
        // The third argument stands in for the kind of build, so both behaviours can be checked in
        // a single test binary.
        QCOMPARE(ApiClient::_buildUri(baseUrl, QStringLiteral("/api/v1/user/info"), httpsOnly).has_value(), usable);
    }

    void neverUsesAProxy()
    {
        // A proxy that would refuse everything: requests must not go there.
        const QUrl deadProxy(refusedBaseUrl());
        // This setting holds for the whole process and reaches network code that sets no proxy of
        // its own. A client that honoured it would get a refused connection instead of the panel's
        // answer.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, deadProxy.host(), quint16(deadProxy.port())));
        PanelFixture panel;
        panel.answerWith({200, "application/json", "{\"data\":true}"});
        ApiClient client(*m_tokens, {panel.baseUrl()}, shortLimits);
        const ordered_json answer = runSync(client.get(QStringLiteral("/api/v1/user/checkLogin")));
        // Put back before the comparison: a failing QCOMPARE leaves the function at once, and the
        // dead proxy would stay in place for whatever runs afterwards.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QCOMPARE(text(answer), QStringLiteral("true"));
    }
};

// Runs on a core application without a display; an application object is still needed, as the
// sockets, the timers and the polling checks depend on its event loop.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
