// 修复网络 and the network held by a crash, from the client's side: the
// requests the Linux helper client sends, against a fake helper on a local
// socket, and what the state makes of the answers.
#include "platform/posix/helper_proxy_controller.h"
#include "run_sync.h"
#include "state/app_state.h"
#include "state/network_repair_text.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// Answers each request line with the answer scripted for its "op"; keeps what it received.
class FakeHelper : public QObject
{
public:
    // Runs in the test's own thread: connections and requests are handled as event-loop callbacks,
    // so the client's wait has to spin the loop for an answer to come. No Q_OBJECT is needed,
    // because the slots are lambdas with this object as their context.
    explicit FakeHelper(const QString &path)
    {
        // On Unix a socket file left at this path would make listen() fail, so it is removed
        // first.
        QLocalServer::removeServer(path);
        server.listen(path);
        connect(&server, &QLocalServer::newConnection, this, [this] {
            QLocalSocket *socket = server.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // One readyRead can bring part of a line or several lines. An unfinished line
                // stays in the socket's buffer until the rest arrives.
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed();
                    // Kept before parsing, so the tests see the request just as the client wrote
                    // it, less the line end.
                    received << line;
                    const Json request = Json::parse(line.toStdString());
                    // A request without "op" looks up the empty name, and an op with no scripted
                    // answer gets a bare object, so the client then reads just {"id": n}.
                    Json answer = answers.value(QString::fromStdString(request.value("op", std::string())), Json::object());
                    // Echoing the request's id ties the answer to its request.
                    answer["id"] = request["id"];
                    // The id first, as the helper writes it.
                    Json ordered = {{"id", request["id"]}};
                    // The loop meets "id" again, but assigning an existing key of an ordered_json
                    // keeps its place: {"leftovers": …, "id": 1} goes out as {"id": 1,
                    // "leftovers": …}.
                    for (auto it = answer.begin(); it != answer.end(); ++it)
                        ordered[it.key()] = it.value();
                    // dump() without an indent writes a single line, and line breaks inside
                    // strings are escaped, so the newline added here is the one that ends the
                    // message.
                    socket->write(QByteArray::fromStdString(ordered.dump()) + '\n');
                }
            });
        });
    }

    QLocalServer server;
    // Keyed by the request's "op". A test fills it before the first request; a later insert
    // changes the answer from then on.
    QHash<QString, Json> answers;
    QList<QByteArray> received;
};

// Builds the answer to "leftovers". networkHeld is a flag of its own beside the filter flag: a row
// below has a filter left with no network held.
Json leftovers(bool held, bool filter, bool dns, bool core)
{
    return {{"leftovers", {{"networkHeld", held}, {"filter", filter}, {"dns", dns}, {"core", core}}}};
}

// Builds the answer to "repair"; an empty list means the helper found nothing to remove.
Json removed(const std::vector<std::string> &names)
{
    return {{"repair", {{"removed", names}}}};
}

} // namespace

class NetworkRepairTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Valid as long as m_dir lives, since the socket file lies in that directory.
    QString m_path;

private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row, so every row gets a socket
    // path of its own. Assigning m_dir deletes the previous directory.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = m_dir->filePath(QStringLiteral("helper.sock"));
    }

    // The phrases are joined by their number: one stands alone, two are joined by 和, and of three
    // the first two are joined by 、 and the last by 和.
    void sentence_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("nothing") << QStringList{} << "未发现 VeyraVPN 遗留的网络设置，网络无需修复。";
        QTest::newRow("a core") << QStringList{"core"} << "已找到并清除 VeyraVPN 遗留的未退出的 Orlivo-Core 进程。";
        QTest::newRow("table and DNS")
            << QStringList{"filter", "dns"} << "已找到并清除 VeyraVPN 遗留的防火墙规则（nftables 表 inet veyravpn）和隧道网卡上的 DNS 设置。";
        QTest::newRow("all three")
            << QStringList{"filter", "dns", "core"}
            << "已找到并清除 VeyraVPN 遗留的防火墙规则（nftables 表 inet veyravpn）、隧道网卡上的 DNS 设置和未退出的 Orlivo-Core 进程。";
    }

    void sentence()
    {
        QFETCH(QStringList, removed);
        QFETCH(QString, sentence);
        // The namespace must be written out, because here the plain name is the fetched column,
        // which hides the slot of the same name too.
        QCOMPARE(NetworkRepairText::sentence(removed), sentence);
    }

    // At start the client asks what is left; a held network is said, and
    // 解除 (修复网络) removes it and tells what it removed.
    void repairAgainstAHelper_data()
    {
        // The answers travel through the table as serialized JSON, a type Qt Test already handles,
        // and the test parses them again.
        QTest::addColumn<QByteArray>("leftoversAnswer");
        QTest::addColumn<QByteArray>("repairAnswer");
        QTest::addColumn<bool>("heldAtStart");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("failed");
        QTest::newRow("nothing left") << QByteArray::fromStdString(leftovers(false, false, false, false).dump())
                                      << QByteArray::fromStdString(removed({}).dump()) << false
                                      << "未发现 VeyraVPN 遗留的网络设置，网络无需修复。" << false;
        QTest::newRow("a crash held the network")
            << QByteArray::fromStdString(leftovers(true, true, true, true).dump())
            << QByteArray::fromStdString(removed({"filter", "dns", "core"}).dump()) << true
            << "已找到并清除 VeyraVPN 遗留的防火墙规则（nftables 表 inet veyravpn）、隧道网卡上的 DNS 设置和未退出的 Orlivo-Core 进程。"
            << false;
        // The sentence follows its own order and not the helper's: core, routes, filter comes out
        // as filter, then core, and the unknown "routes" is left out. The filter alone, with
        // networkHeld false, does not count as a held network at start.
        QTest::newRow("a table without the kill switch, names out of order and unknown")
            << QByteArray::fromStdString(leftovers(false, true, false, false).dump())
            << QByteArray::fromStdString(removed({"core", "routes", "filter"}).dump()) << false
            << "已找到并清除 VeyraVPN 遗留的防火墙规则（nftables 表 inet veyravpn）和未退出的 Orlivo-Core 进程。" << false;
        // The helper answers with an error object instead of "repair"; its message is shown after
        // the prefix 修复网络失败： and the failed flag is set.
        QTest::newRow("refused while a tunnel runs")
            << QByteArray::fromStdString(leftovers(false, false, false, false).dump())
            << QByteArray(R"({"error": {"code": "HELPER_TUNNEL_RUNNING", "message": "连接正在运行，请先关闭连接再修复网络"}})") << false
            << "修复网络失败：连接正在运行，请先关闭连接再修复网络" << true;
    }

    void repairAgainstAHelper()
    {
        QFETCH(QByteArray, leftoversAnswer);
        QFETCH(QByteArray, repairAnswer);
        QFETCH(bool, heldAtStart);
        QFETCH(QString, sentence);
        QFETCH(bool, failed);

        // Locals are destroyed in reverse, so the state goes before the controller it points to,
        // and both go before the helper's socket.
        FakeHelper helper(m_path);
        helper.answers.insert(QStringLiteral("leftovers"), Json::parse(leftoversAnswer.toStdString()));
        helper.answers.insert(QStringLiteral("repair"), Json::parse(repairAnswer.toStdString()));
        HelperProxyController controller(m_path);
        AppServices services;
        services.proxyController = &controller;
        AppState state(services);
        // The spies are connected before the first request, so no signal of either step is missed.
        QSignalSpy held(&state, &AppState::networkHeldFound);
        QSignalSpy repaired(&state, &AppState::networkRepaired);

        runSync(state.checkLeftovers());
        QCOMPARE(state.leftoverNetworkHeld(), heldAtStart);
        // The signal comes once for a held network and not at all otherwise.
        QCOMPARE(held.size(), heldAtStart ? 1 : 0);

        runSync(state.repairNetwork());
        QCOMPARE(repaired.size(), 1);
        QCOMPARE(repaired.at(0).at(0).toString(), sentence);
        QCOMPARE(repaired.at(0).at(1).toBool(), failed);
        QCOMPARE(state.repairResult(), sentence);
        // The busy flag must be down after a refusal as well as after a success. In the crash row
        // the network was held at start and the repair succeeded, so the next check expects true
        // && false, no longer held.
        QVERIFY(!state.repairingNetwork());
        // Held only until a repair removed the table.
        QCOMPARE(state.leftoverNetworkHeld(), heldAtStart && failed);

        // The agreed requests, nothing more.
        QCOMPARE(helper.received.size(), 2);
        // Both sides are parsed, so spacing does not matter. The ids count up from 1 over the one
        // controller, so the second request carries 2.
        QCOMPARE(Json::parse(helper.received.at(0).toStdString()), Json::parse(R"({"id": 1, "op": "leftovers"})"));
        QCOMPARE(Json::parse(helper.received.at(1).toStdString()), Json::parse(R"({"id": 2, "op": "repair"})"));
        // Called while the controller and the helper still exist.
        state.dispose();
    }

    // No helper (not installed, or an old one): nothing is said at start, and
    // 修复网络 tells that it could not reach the helper.
    void withoutAHelper()
    {
        // init() has just made a new, empty directory, so no socket exists at this path and
        // connecting fails.
        HelperProxyController controller(m_path);
        AppServices services;
        services.proxyController = &controller;
        AppState state(services);
        QSignalSpy held(&state, &AppState::networkHeldFound);
        runSync(state.checkLeftovers());
        // A helper that cannot be reached counts as nothing held, so a start without one raises no
        // warning.
        QCOMPARE(held.size(), 0);
        QVERIFY(!state.leftoverNetworkHeld());
        runSync(state.repairNetwork());
        // Just the beginning is compared, which leaves room for details after it.
        QVERIFY(state.repairResult().startsWith(QStringLiteral("修复网络失败：无法连接 VeyraVPN 系统服务")));
        state.dispose();
    }
};

QTEST_MAIN(NetworkRepairTest)
#include "tst_network_repair.moc"
