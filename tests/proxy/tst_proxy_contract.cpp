/*
 * Pins down the texts and values that callers of the proxy code rely on. Error codes become
 * messages, and code, message and detail are joined into the displayed string; a failed
 * ProxyStatus or a CoreConfigException is turned into such an error too. Running time is computed
 * from a status and a given moment. The last test sends oversized core facts through the helper's
 * JSON encoding and back, checking both the size limit and what is kept.
 */
#include "services/core_config_builder.h"
#include "services/helper_protocol.h"
#include "services/proxy_controller.h"

#include <QTest>

using namespace std::chrono_literals;

// Lets optional strings be stored as test table columns, which hold their values through Qt's
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The right the core lacks is the system's own.
#ifdef Q_OS_WIN
const char *const kTunDenied = "Windows TUN 需要管理员权限";
#else
const char *const kTunDenied = "Linux TUN 需要 CAP_NET_ADMIN 权限";
#endif

} // namespace

// Qt Test calls X_data() first, then X() once for each row. QFETCH finds a column by name, so its
// variable must match the name and type given to addColumn(), and each row must supply its values
// in column order.
class TestProxyContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayMessage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<QString>("expected");
        // The detail is set but empty, and must read the same as no detail at all: nothing follows
        // the message.
        QTest::newRow("empty detail: no trailing colon")
            << "CORE_EXITED" << "Orlivo-Core 启动后立即退出" << std::optional<QString>(QString())
            << "启动代理失败 [CORE_EXITED]：Orlivo-Core 启动后立即退出";
        QTest::newRow("no detail") << "CORE_START_TIMEOUT" << "Orlivo-Core 配置检查超时" << std::optional<QString>()
                                   << "启动代理失败 [CORE_START_TIMEOUT]：Orlivo-Core 配置检查超时";
        QTest::newRow("detail after a second full-width colon")
            << "CORE_EXITED" << "Orlivo-Core 启动后立即退出" << std::optional<QString>("Core exited with code 1\n[stderr] boom")
            << "启动代理失败 [CORE_EXITED]：Orlivo-Core 启动后立即退出：Core exited with code 1\n[stderr] boom";
        // Only emptiness suppresses the detail. A single space counts as content, so the second
        // colon and the space both appear. The code and message are also shown as given, without a
        // lookup.
        QTest::newRow("blank detail is still shown") << "X" << "m" << std::optional<QString>(" ") << "启动代理失败 [X]：m： ";
    }

    void displayMessage()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(std::optional<QString>, detail);
        QFETCH(QString, expected);
        const ProxyException error(code, message, detail);
        QCOMPARE(error.displayMessage(), expected);
        // what() carries the same text as UTF-8, so code that catches only std::exception reports
        // it in full.
        QCOMPARE(QString::fromUtf8(error.what()), expected);
    }

    void readableForCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("VPN_PERMISSION_DENIED") << "VPN_PERMISSION_DENIED" << "未授予 Android VPN 权限";
        QTest::newRow("VPN_PERMISSION_PENDING") << "VPN_PERMISSION_PENDING" << "VPN 权限请求正在处理中";
        QTest::newRow("CORE_CONFIG_MISSING") << "CORE_CONFIG_MISSING" << "核心配置缺失";
        QTest::newRow("CORE_CONFIG_INVALID") << "CORE_CONFIG_INVALID" << "节点配置无效";
        QTest::newRow("CORE_BINARY_MISSING") << "CORE_BINARY_MISSING" << "安装包缺少 Orlivo-Core 核心文件";
        QTest::newRow("CORE_ASSET_MISSING") << "CORE_ASSET_MISSING" << "安装包缺少核心资源文件";
        QTest::newRow("CORE_TUN_SETUP_FAILED") << "CORE_TUN_SETUP_FAILED" << "系统 VPN 通道创建失败";
        QTest::newRow("CORE_TUN_PERMISSION_DENIED") << "CORE_TUN_PERMISSION_DENIED" << QString::fromUtf8(kTunDenied);
        QTest::newRow("CORE_EXITED") << "CORE_EXITED" << "Orlivo-Core 启动后立即退出";
        QTest::newRow("CORE_START_TIMEOUT") << "CORE_START_TIMEOUT" << "等待核心启动超时";
        QTest::newRow("CORE_START_FAILED") << "CORE_START_FAILED" << "Orlivo-Core 启动失败";
        QTest::newRow("ORLIVO_CORE") << "ORLIVO_CORE" << "Orlivo-Core 启动失败";
        // Codes without an entry share one general message. The next two rows show that a
        // difference in case or an empty code ends there as well.
        QTest::newRow("unknown code") << "CORE_HASH_MISMATCH" << "代理启动失败";
        QTest::newRow("comparison is exact") << "core_exited" << "代理启动失败";
        QTest::newRow("empty code") << "" << "代理启动失败";
    }

    void readableForCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QCOMPARE(ProxyException::_readableForCode(code), message);
    }

    void fromStatus_data()
    {
        QTest::addColumn<std::optional<QString>>("errorCode");
        QTest::addColumn<std::optional<QString>>("errorDetail");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // With no code the error falls back to CORE_START_FAILED and its message, while the detail
        // is still passed on.
        QTest::newRow("no code, a detail") << std::optional<QString>() << std::optional<QString>("why")
                                           << "CORE_START_FAILED" << "Orlivo-Core 启动失败";
        QTest::newRow("exit code") << std::optional<QString>("CORE_TUN_PERMISSION_DENIED") << std::optional<QString>()
                                   << "CORE_TUN_PERMISSION_DENIED" << QString::fromUtf8(kTunDenied);
        // An unknown code is kept as it came; only its message becomes the general one.
        QTest::newRow("unknown code") << std::optional<QString>("SOMETHING") << std::optional<QString>("d") << "SOMETHING"
                                      << "代理启动失败";
    }

    void fromStatus()
    {
        QFETCH(std::optional<QString>, errorCode);
        QFETCH(std::optional<QString>, errorDetail);
        QFETCH(QString, code);
        QFETCH(QString, message);
        ProxyStatus status;
        status.errorCode = errorCode;
        status.errorDetail = errorDetail;
        const ProxyException error = ProxyException::status(status);
        QCOMPARE(error.code(), code);
        QCOMPARE(error.message(), message);
        // Compared as optionals, so an unset detail must stay unset and not turn into an empty
        // string.
        QCOMPARE(error.detail(), errorDetail);
    }

    void fromConfigFailure()
    {
        // The message here is more specific than the one readableForCode() expects for the same
        // code, and the exception's own text becomes the detail.
        const ProxyException error = ProxyException::config(CoreConfigException(QStringLiteral("Missing user UUID for VLESS core config")));
        QCOMPARE(error.code(), QStringLiteral("CORE_CONFIG_INVALID"));
        QCOMPARE(error.message(), QStringLiteral("节点配置不完整或与当前 Orlivo-Core 不兼容"));
        QCOMPARE(error.detail(), std::optional<QString>(QStringLiteral("Missing user UUID for VLESS core config")));
    }

    void duration_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<qint64>("startOffsetMs"); // start time relative to now; 0 with hasStart false
        QTest::addColumn<bool>("hasStart");
        QTest::addColumn<qint64>("expectedMs");
        // Started 90.5 seconds before now, so the duration is 90,500 ms: the half second is not
        // rounded away.
        QTest::newRow("running") << true << qint64(-90'500) << true << qint64(90'500);
        QTest::newRow("not running") << false << qint64(-90'500) << true << qint64(0);
        QTest::newRow("no start time") << true << qint64(0) << false << qint64(0);
        // A start 5 seconds ahead, as after a clock change, would give -5,000 ms; the result is
        // held at zero.
        QTest::newRow("start in the future") << true << qint64(5'000) << true << qint64(0);
    }

    void duration()
    {
        QFETCH(bool, running);
        QFETCH(qint64, startOffsetMs);
        QFETCH(bool, hasStart);
        QFETCH(qint64, expectedMs);
        // A fixed moment is passed in, so the result doesn't depend on the clock or on how long
        // the test takes.
        const QDateTime now(QDate(2025, 3, 30), QTime(12, 0));
        ProxyStatus status;
        status.running = running;
        if (hasStart)
            status.startedAt = now.addMSecs(startOffsetMs);
        QCOMPARE(status.duration(now), std::chrono::milliseconds(expectedMs));
    }

    // The system helper's report of the core crosses a line-limited socket:
    // a core that wrote many long lines still gives an answer within a line.
    void coreFactsFitTheHelpersLine()
    {
        CoreReportFacts facts;
        facts.version = QStringLiteral("Orlivo-Core 1.2.3");
        facts.manifestCheck = QStringLiteral("通过");
        // Each line starts with its index, which later shows which ones survived. The repeated
        // character takes 3 bytes in UTF-8, so a line is about 12,000 bytes and all 60 about
        // 720,000.
        for (int i = 0; i < 60; ++i)
            facts.recentOutput << QStringLiteral("%1 %2").arg(i).arg(QString(4000, QChar(u'节')));
        const QByteArray line = HelperProtocol::encode(HelperProtocol::Json{{"id", 1}, {"core", HelperProtocol::factsToJson(facts)}});
        // On failure the actual size is printed.
        QVERIFY2(line.size() <= HelperProtocol::kMaxLineBytes, QByteArray::number(line.size()));
        const CoreReportFacts read = HelperProtocol::factsFromJson(HelperProtocol::Json::parse(line.toStdString())["core"]);
        QCOMPARE(read.version, facts.version);
        QCOMPARE(read.manifestCheck, facts.manifestCheck);
        QCOMPARE(read.recentOutput.size(), HelperProtocol::kMaxReportLines);
        QVERIFY(read.recentOutput.first().startsWith(QLatin1String("20 "))); // the newest lines are kept
        QVERIFY(read.recentOutput.last().startsWith(QLatin1String("59 ")));
        // Long lines are shortened as well as dropped; the bound leaves room for one character
        // beyond the limit.
        QVERIFY(read.recentOutput.last().size() <= HelperProtocol::kMaxReportLineChars + 1);
        // Whatever is not text is left out.
        const CoreReportFacts odd = HelperProtocol::factsFromJson(HelperProtocol::Json::parse(R"({"version":3,"recentOutput":["a",1,null]})"));
        // A number is not converted to "3" but leaves the version empty, and the absent
        // manifestCheck doesn't stop the rest from being read.
        QVERIFY(odd.version.isEmpty());
        // The number and the null are skipped one by one, without discarding the valid entry
        // beside them.
        QCOMPARE(odd.recentOutput, QStringList{QStringLiteral("a")});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestProxyContract)
#include "tst_proxy_contract.moc"
