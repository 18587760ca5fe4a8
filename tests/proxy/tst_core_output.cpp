/*
 * Feeds hand-made bytes and texts to three helpers and compares the results with literal
 * expectations: the bounded tail that cuts a core's output into tagged lines, the formatter for a
 * finished process's two streams, and the parser that reads proxy traffic counters from a JSON
 * body. No process is started and no network is used. A slot ending in _data fills the table for
 * the slot it is named after, which then runs once per row. The tail keeps half lines between
 * calls, so the tests of it make their own instance and call flush where an unfinished last line
 * has to show.
 */
#include "platform/process_runner.h"
#include "services/core_metrics.h"
#include "services/core_output_tail.h"

#include <QTest>

// Makes the optional usable as a column type, since table cells are stored and fetched by meta
// type.
Q_DECLARE_METATYPE(std::optional<TrafficCounters>)

using Stream = CoreOutputTail::Stream;

class TestCoreOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 40 lines for the diagnostics report, the last 24 of them for error details.
    void tailKeeps40LinesAndDetails24()
    {
        CoreOutputTail tail;
        for (int i = 1; i <= 50; ++i)
            tail.append(i % 2 ? Stream::Stdout : Stream::Stderr, QStringLiteral("line %1\n").arg(i).toUtf8());
        QCOMPARE(tail.lines().size(), 40);
        QCOMPARE(tail.lines().first(), QStringLiteral("[stdout] line 11"));
        QCOMPARE(tail.lines().last(), QStringLiteral("[stderr] line 50"));
        const QStringList detail = tail.formatted().split(QLatin1Char('\n'));
        // The formatted text begins with a line break, so the split gives an empty element at
        // index 0 and the lines start at index 1.
        QCOMPARE(detail.size(), 1 + 24);
        QCOMPARE(detail.at(1), QStringLiteral("[stdout] line 27"));
        QCOMPARE(detail.last(), QStringLiteral("[stderr] line 50"));
    }

    void tailLines_data()
    {
        QTest::addColumn<QList<QByteArray>>("stdoutChunks");
        QTest::addColumn<QStringList>("lines");
        // The chunk border falls inside the version number, so the half line has to wait for its
        // break.
        QTest::newRow("line split across chunks") << QList<QByteArray>{"Xray 1.8", ".4 started\nnext"}
                                                  << QStringList{"[stdout] Xray 1.8.4 started", "[stdout] next"};
        // A lone carriage return ends a line as a line feed does: "b\rc" gives two lines.
        QTest::newRow("CRLF and lone CR") << QList<QByteArray>{"a\r\nb\rc\n"}
                                          << QStringList{"[stdout] a", "[stdout] b", "[stdout] c"};
        QTest::newRow("blank lines dropped, lines trimmed") << QList<QByteArray>{"\n   \n\t x \t\n"} << QStringList{"[stdout] x"};
        QTest::newRow("UTF-8 character split across chunks") << QList<QByteArray>{"\xe6\x8b\x92", "\xe7\xbb\x9d\n"}
                                                             << QStringList{QStringLiteral("[stdout] 拒绝")};
        // Neither 0xFF nor 0xFE can occur in UTF-8; each becomes one U+FFFD and the text around
        // them survives.
        QTest::newRow("malformed bytes replaced") << QList<QByteArray>{"bad \xff\xfe end\n"}
                                                  << QStringList{QStringLiteral("[stdout] bad \uFFFD\uFFFD end")};
        // A core that never ends its line keeps 4 KiB of it, however much it writes.
        const QList<QByteArray> endless(2000, QByteArray(3000, 'a'));
        // 2000 chunks of 3000 bytes are 6,000,000 bytes without a break. The first 4096 stay,
        // followed by the cut mark, and the rest must not leak into "next".
        QTest::newRow("overlong line cut at 4 KiB") << (endless + QList<QByteArray>{"\nnext\n"})
                                                    << QStringList{"[stdout] " + QString(4096, u'a') + QStringLiteral(" …"), "[stdout] next"};
        // The limit itself is still allowed: the mark may appear from the 4097th byte on, not at
        // the 4096th.
        QTest::newRow("line of exactly 4 KiB kept whole") << QList<QByteArray>{QByteArray(4096, 'b') + "\n"}
                                                          << QStringList{"[stdout] " + QString(4096, u'b')};
    }

    // The last piece without a line break arrives with the flush at exit.
    void tailLines()
    {
        QFETCH(QList<QByteArray>, stdoutChunks);
        QFETCH(QStringList, lines);
        CoreOutputTail tail;
        for (const QByteArray &chunk : stdoutChunks)
            tail.append(Stream::Stdout, chunk);
        tail.flush(Stream::Stdout);
        QCOMPARE(tail.lines(), lines);
    }

    // Half lines wait per stream, so "out-" is joined to the next stdout bytes and not to "err".
    // Lines are ordered by when they are completed, which puts the stderr line first although
    // stdout began earlier.
    void streamsAreBufferedApart()
    {
        CoreOutputTail tail;
        tail.append(Stream::Stdout, "out-");
        tail.append(Stream::Stderr, "err\n");
        tail.append(Stream::Stdout, "line\n");
        QCOMPARE(tail.lines(), (QStringList{"[stderr] err", "[stdout] out-line"}));
        QCOMPARE(tail.formatted(), QStringLiteral("\n[stderr] err\n[stdout] out-line"));
        tail.clear();
        QCOMPARE(tail.formatted(), QString());
    }

    void formatProcessResult_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("both") << " ok \n" << "\nwarn\n" << "\n[stdout] ok\n[stderr] warn";
        QTest::newRow("stderr only") << "  \n" << "Failed to load config" << "\n[stderr] Failed to load config";
        QTest::newRow("nothing") << "" << " \r\n" << "";
        // The tag stands once before the whole stream here, unlike in the tail, where lines carry
        // their own.
        QTest::newRow("inner line breaks kept") << "a\nb" << "" << "\n[stdout] a\nb";
    }

    void formatProcessResult()
    {
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, formatted);
        // The :: is needed: inside the class the plain name would find this slot instead of the
        // free function.
        QCOMPARE(::formatProcessResult(ProcessResult{1, out, err}), formatted);
    }

    // Two outcomes must stay apart: a body without a proxy object gives no value, while a proxy
    // object with a missing or unreadable counter gives 0 for that counter.
    void trafficCounters_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<TrafficCounters>>("counters");
        QTest::newRow("integers") << QByteArray(R"({"stats":{"outbound":{"proxy":{"uplink":1200,"downlink":99000}}}})")
                                  << std::optional(TrafficCounters{1200, 99000});
        QTest::newRow("decimal texts") << QByteArray(R"({"stats":{"outbound":{"proxy":{"uplink":"1024","downlink":" 7 "}}}})")
                                       << std::optional(TrafficCounters{1024, 7});
        // Truncation goes toward zero: -2.5 becomes -2, not -3.
        QTest::newRow("fractions truncated") << QByteArray(R"({"stats":{"outbound":{"proxy":{"uplink":10.9,"downlink":-2.5}}}})")
                                             << std::optional(TrafficCounters{10, -2});
        // 2^53 + 1 is the first whole number a double can't hold; read through one, it would come
        // back as 9007199254740992.
        QTest::newRow("beyond 2^53 exact") << QByteArray(R"({"stats":{"outbound":{"proxy":{"uplink":9007199254740993,"downlink":0}}}})")
                                           << std::optional(TrafficCounters{9007199254740993LL, 0});
        // The first value is 2^64 - 1, about twice what qint64 holds; without the clamp it could
        // turn negative.
        QTest::newRow("out of range clamped")
            << QByteArray(R"({"stats":{"outbound":{"proxy":{"uplink":18446744073709551615,"downlink":1e300}}}})")
            << std::optional(TrafficCounters{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()});
        QTest::newRow("unreadable or missing counters are 0")
            << QByteArray(R"({"stats":{"outbound":{"proxy":{"uplink":"12kB","downlink":null}}}})")
            << std::optional(TrafficCounters{0, 0});
        QTest::newRow("other members ignored")
            << QByteArray(R"({"cmdline":["x"],"stats":{"inbound":{},"outbound":{"direct":{"uplink":5},"proxy":{"downlink":8}}}})")
            << std::optional(TrafficCounters{0, 8});
        QTest::newRow("no proxy outbound") << QByteArray(R"({"stats":{"outbound":{"direct":{"uplink":5,"downlink":6}}}})")
                                           << std::optional<TrafficCounters>();
        QTest::newRow("proxy not an object") << QByteArray(R"({"stats":{"outbound":{"proxy":[1,2]}}})")
                                             << std::optional<TrafficCounters>();
        QTest::newRow("stats missing") << QByteArray(R"({"memstats":{}})") << std::optional<TrafficCounters>();
        QTest::newRow("not an object") << QByteArray("[1,2,3]") << std::optional<TrafficCounters>();
        QTest::newRow("not JSON") << QByteArray("<html>500</html>") << std::optional<TrafficCounters>();
        QTest::newRow("malformed UTF-8") << QByteArray("{\"stats\":{\"outbound\":{\"proxy\":{\"uplink\":\"\xff\"}}}}")
                                         << std::optional<TrafficCounters>();
        QTest::newRow("empty") << QByteArray() << std::optional<TrafficCounters>();
    }

    void trafficCounters()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<TrafficCounters>, counters);
        QCOMPARE(parseTrafficCounters(body), counters);
    }
};

QTEST_GUILESS_MAIN(TestCoreOutput)
#include "tst_core_output.moc"
