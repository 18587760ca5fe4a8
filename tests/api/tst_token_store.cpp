/*
 * Checks how TokenStore keeps a login, the panel address and a device id in a key-value store, and
 * how the device id is worked out. Most tests put a TokenStore over an in-memory store whose
 * entries, failures and read and write counts they set or inspect, and drive its coroutines to the
 * end with runSync. One test uses a real file that never answers, to show that loading gives up
 * while events still run. The last tests feed the id parsing with sample text and, on Linux,
 * compare the result with what systemd reports for the same machine.
 */
#include "test_requirements.h"
#include "api/token_store.h"
#include "memory_store.h"
#include "platform/device_id_parsing.h"
#include "platform/device_identity.h"
#include "storage/storage_worker.h"
#include "storage/windows_file_key_value_store.h"

#include "run_sync.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include "hung_file.h"
#endif

using namespace std::chrono_literals;

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// Stands in for the machine lookup, so a test decides whether the hardware yields an id. The
// coroutine reads id from the closure, not from a copy of its own, so the closure has to live
// until the coroutine ends; with no suspension in the body, that is soon.
TokenStore::HardwareIdSource fixedHardwareId(std::optional<QString> id)
{
    return [id]() -> QCoro::Task<std::optional<QString>> { co_return id; };
}

// The caller keeps its own share of the store, so it can change entries or failures and read the
// counters while the TokenStore uses them. The 200ms is the load time limit, short so that the row
// with a held read ends quickly.
std::unique_ptr<TokenStore> tokenStoreOver(std::shared_ptr<MemoryStore> store, std::optional<QString> hardwareId = std::nullopt)
{
    return std::make_unique<TokenStore>(store, fixedHardwareId(hardwareId), 200ms);
}

} // namespace

// Qt Test runs a slot once per row of its matching _data slot, and each row builds its own stores,
// so no state passes between rows. A failed QVERIFY or QCOMPARE returns from the slot at once, so
// anything that must happen regardless has to come before the first check.
class TestTokenStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsStoredValues_data()
    {
        QTest::addColumn<Entries>("stored");
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("remember");
        QTest::newRow("empty file") << Entries{} << false << "<none>" << "<none>" << true;
        QTest::newRow("everything, remember off")
            << Entries{{"auth_data", "t"}, {"email", "a@b"}, {"account_password", "p"}, {"remember_password", "0"}, {"panel_base_url", "u"}}
            << true << "a@b" << "p" << false;
        QTest::newRow("no remember value means remember") << Entries{{"auth_data", "t"}} << true << "<none>" << "<none>" << true;
        // Of the values tried, just "0" turns remembering off: "no" gives true, and so does a
        // missing entry.
        QTest::newRow("any other remember value means remember") << Entries{{"remember_password", "no"}} << false << "<none>" << "<none>" << true;
        QTest::newRow("empty token is no token") << Entries{{"auth_data", ""}} << false << "<none>" << "<none>" << true;
    }

    void loadsStoredValues()
    {
        QFETCH(Entries, stored);
        QFETCH(bool, hasToken);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, remember);
        auto memory = std::make_shared<MemoryStore>();
        memory->entries = stored;
        auto tokens = tokenStoreOver(memory);
        runSync(tokens->load());
        QVERIFY(tokens->isLoaded());
        QCOMPARE(tokens->hasToken(), hasToken);
        QCOMPARE(tokens->email().value_or(QStringLiteral("<none>")), email);
        QCOMPARE(tokens->password().value_or(QStringLiteral("<none>")), password);
        QCOMPARE(tokens->rememberPassword(), remember);
        // Compares optionals, so rows without a panel_base_url entry expect nullopt, while the
        // "everything" row expects "u".
        QCOMPARE(tokens->baseUrl(), memory->value(QStringLiteral("panel_base_url")));
    }

    // A row sets up one kind of trouble: reads held at a gate, or reads failing with the given
    // StorageError kind. The fails column says whether load() throws; where it does not, the store
    // counts as loaded but empty.
    void unreadableStateSignsOutForTheRun_data()
    {
        QTest::addColumn<bool>("slow");
        QTest::addColumn<int>("failure"); // -1 none, else StorageError::Kind
        QTest::addColumn<bool>("fails");
        QTest::newRow("slow file: time limit") << true << -1 << false;
        QTest::newRow("file-system error") << false << int(StorageError::Kind::fileSystem) << false;
        QTest::newRow("other failure passes on and is retried") << false << int(StorageError::Kind::platform) << true;
    }

    void unreadableStateSignsOutForTheRun()
    {
        QFETCH(bool, slow);
        QFETCH(int, failure);
        QFETCH(bool, fails);
        auto memory = std::make_shared<MemoryStore>();
        memory->entries = {{"auth_data", "t"}, {"email", "a@b"}, {"remember_password", "0"}};
        Gate gate;
        // The gate stays shut until the end of the test, so the first load can finish only through
        // its 200ms limit.
        if (slow)
            memory->readGate = &gate;
        if (failure >= 0)
            memory->failReads = StorageError::Kind(failure);
        auto tokens = tokenStoreOver(memory);

        bool failed = false;
        try {
            runSync(tokens->load());
        } catch (const StorageError &) {
            failed = true;
        }
        QCOMPARE(failed, fails);
        // An error that passes on leaves the store unloaded, and that is what lets a later load()
        // try again.
        QCOMPARE(tokens->isLoaded(), !fails);
        QVERIFY(!tokens->hasToken());
        // The email was stored with remembering off and is readable in principle, yet a load that
        // gave up shows none of the stored login.
        QCOMPARE(tokens->email(), std::nullopt);
        // A time-out or file-system failure is final for the run; others are retried.
        memory->failReads.reset();
        runSync(tokens->load());
        // One load makes five reads, one for each stored value. In the platform row the second
        // load reads again, 5 + 5 = 10; in the other two rows it returns without touching the
        // store, so the count stays at 5.
        QCOMPARE(memory->reads, fails ? 10 : 5);
        // The store is readable by now, so the token "t" turns up exactly in the row that was
        // retried. The other rows stay signed out although the entry is there.
        QCOMPARE(tokens->hasToken(), fails);
        // Lets the reads still waiting in the slow row come to an end.
        gate.release();
    }

    // Uses a FIFO in place of the state file, so that a read gets no answer until the test gives
    // one. The load must end by its 300ms limit, without a token, and without blocking the thread
    // that runs the event loop.
    void hungStateFileGivesUpAtTheLimitAndTheWindowRuns()
    {
#ifndef Q_OS_UNIX
        QSKIP("a hung file is made with a FIFO");
#else
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("Orlivo/Client/state.json"));
        HungFile hung(file);
        QVERIFY(hung.isValid());
        auto store = std::make_shared<WindowsFileKeyValueStore>(file);
        TokenStore tokens(store, fixedHardwareId(std::nullopt), 300ms);

        // Should a read ever block this thread, it is let go after a while
        // with a token that the given-up load must never see.
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        // Keeps a regression from hanging the whole test run. In a good run done is set well
        // within 20s and the thread returns without writing anything. It captures locals by
        // reference, so it must be joined before they go out of scope.
        std::thread watchdog([&] {
            std::unique_lock lock(mutex);
            if (finished.wait_for(lock, 20s, [&] { return done; }))
                return;
            // Each round waits 50ms and then tries again, since one write may not reach every
            // blocked reader. Waiting on the condition also releases the mutex, so the main thread
            // can set done.
            while (!finished.wait_for(lock, 50ms, [&] { return done; })) {
                // Opening a FIFO for writing with O_NONBLOCK fails when nobody has it open for
                // reading, so the watchdog itself cannot get stuck here; it just tries again in
                // the next round.
                const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    static const char late[] = "{\"auth_data\":\"late\"}";
                    // The - 1 leaves out the string's terminating zero byte, which would not be
                    // valid JSON. Should this token reach the store, the hasToken() check below
                    // fails.
                    [[maybe_unused]] const ssize_t n = ::write(fd, late, sizeof late - 1);
                    ::close(fd);
                }
            }
        });

        // Becomes true only if the event loop delivers the timer before the check. At 50ms the
        // timer is due long before the 300ms limit, so a load that blocks this thread leaves it
        // false.
        bool windowRan = false;
        QTimer tick;
        tick.setSingleShot(true);
        connect(&tick, &QTimer::timeout, this, [&] { windowRan = true; });
        tick.start(50ms);
        runSync(tokens.load());
        {
            const std::lock_guard lock(mutex);
            // Set under the mutex, so the watchdog cannot test the flag and then miss the wake-up
            // that follows.
            done = true;
        }
        finished.notify_all();
        // Comes before the checks on purpose: a failing check returns from the function, and
        // destroying a std::thread that is still joinable ends the process.
        watchdog.join();

        QVERIFY(windowRan);
        QVERIFY(tokens.isLoaded());
        QVERIFY(!tokens.hasToken());

        // The reads left behind end once the file answers, and nothing waits for them any more.
        hung.releaseAll();
        // The abandoned reads still occupy worker threads until the FIFO is released, so the pool
        // can become idle only after that.
        QVERIFY(StorageWorker::pool().waitForDone(10000));
        // Polls while events are processed, because the last references held by the abandoned
        // reads may be dropped a little after the pool is idle.
        QTRY_COMPARE(store.use_count(), 2L); // the test's and the token store's
#endif
    }

    // Two loads started before any read has finished must join the same work, and a third one
    // after them must use the finished result.
    void concurrentLoadsShareOneRead()
    {
        auto memory = std::make_shared<MemoryStore>();
        memory->entries = {{"auth_data", "t"}};
        Gate gate;
        memory->readGate = &gate;
        // A limit of 10s instead of the usual 200ms, so that the held gate cannot run into the
        // time limit and end the load without a token.
        auto tokens = std::make_unique<TokenStore>(memory, fixedHardwareId(std::nullopt), 10s);

        auto first = tokens->load();
        auto second = tokens->load();
        // Both tasks have started, yet there are five reads and not ten: the second call joined
        // the first. The check has to come before the release, while the load is still under way.
        QCOMPARE(memory->reads, 5);
        gate.release();
        runSync(std::move(first));
        runSync(std::move(second));
        runSync(tokens->load());
        QCOMPARE(memory->reads, 5);
        QVERIFY(tokens->hasToken());
    }

    // Lists the keys expected in the store after save() and then after clear(). The address and
    // the device id survive both. Clearing drops the token, and the email too when remembering is
    // off; the remember_password flag stays either way.
    void saveAndClear_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("keysAfterSave");
        QTest::addColumn<QStringList>("keysAfterClear");
        QTest::addColumn<QString>("emailAfterClear");
        QTest::addColumn<QString>("passwordAfterClear");
        const QStringList kept{"panel_base_url", "device_id"};
        QTest::newRow("remembering off")
            << false << "secret" << (kept + QStringList{"auth_data", "email", "remember_password"})
            << (kept + QStringList{"remember_password"}) << "<none>" << "<none>";
        QTest::newRow("remembering on")
            << true << "secret" << (kept + QStringList{"auth_data", "email", "remember_password", "account_password"})
            << (kept + QStringList{"email", "remember_password", "account_password"}) << "a@b" << "secret";
        // An empty password is not stored, even with remembering on, and the "old" one seeded by
        // the test must go as well.
        QTest::newRow("remembering on, empty password")
            << true << "" << (kept + QStringList{"auth_data", "email", "remember_password"})
            << (kept + QStringList{"email", "remember_password"}) << "a@b" << "<none>";
    }

    void saveAndClear()
    {
        QFETCH(bool, remember);
        QFETCH(QString, password);
        QFETCH(QStringList, keysAfterSave);
        QFETCH(QStringList, keysAfterClear);
        QFETCH(QString, emailAfterClear);
        QFETCH(QString, passwordAfterClear);
        auto memory = std::make_shared<MemoryStore>();
        // An old remembered password must not survive a login that does not remember it.
        memory->entries = {{"panel_base_url", "u"}, {"device_id", "dev:1"}, {"account_password", "old"}};
        auto tokens = tokenStoreOver(memory);

        runSync(tokens->save(QStringLiteral("tok"), QStringLiteral("a@b"), password, remember));
        // save() alone marks the store as loaded, with no load() before it.
        QVERIFY(tokens->isLoaded());
        QCOMPARE(tokens->authData(), std::optional<QString>(QStringLiteral("tok")));
        QCOMPARE(memory->value(QStringLiteral("remember_password")), std::optional<QString>(remember ? "1" : "0"));
        // Compares keys as a set: QStringList equality depends on order, and the order in which
        // the store holds its keys does not matter here.
        auto sorted = [](QStringList list) { list.sort(); return list; };
        QCOMPARE(sorted(memory->keys()), sorted(keysAfterSave));

        runSync(tokens->clear());
        QVERIFY(!tokens->hasToken());
        QCOMPARE(sorted(memory->keys()), sorted(keysAfterClear));
        QCOMPARE(tokens->email().value_or(QStringLiteral("<none>")), emailAfterClear);
        QCOMPARE(tokens->password().value_or(QStringLiteral("<none>")), passwordAfterClear);
        QCOMPARE(tokens->baseUrl(), std::nullopt); // never loaded: memory only knows what was set
    }

    void storageFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("file system") << int(StorageError::Kind::fileSystem);
        QTest::newRow("data protection") << int(StorageError::Kind::platform);
    }

    // Runs the same steps for both kinds of write failure: save() must report it, while
    // saveBaseUrl(), clear() and deviceId() must carry on from memory.
    void storageFailures()
    {
        QFETCH(int, kind);
        auto memory = std::make_shared<MemoryStore>();
        memory->failWrites = StorageError::Kind(kind);
        auto tokens = tokenStoreOver(memory);

        // A login that cannot be stored fails.
        QVERIFY_THROWS_EXCEPTION(StorageError, runSync(tokens->save("tok", "a@b", "p", true)));

        // The rest is absorbed; memory stays right for the run.
        runSync(tokens->saveBaseUrl(QStringLiteral("https://b.example")));
        QCOMPARE(tokens->baseUrl(), std::optional<QString>(QStringLiteral("https://b.example")));
        runSync(tokens->clear());
        QVERIFY(!tokens->hasToken());
        const QString id = runSync(tokens->deviceId());
        QVERIFY(id.startsWith(QLatin1String("dev:")));
        // The new id could not be written, so only a copy kept in memory can make the second call
        // return the same one.
        QCOMPARE(runSync(tokens->deviceId()), id);
    }

    // Three calls, one write: the first stores the address, the second brings the same value, and
    // the null string neither writes nor erases what is stored.
    void saveBaseUrlWritesOnlyChanges()
    {
        auto memory = std::make_shared<MemoryStore>();
        auto tokens = tokenStoreOver(memory);
        runSync(tokens->saveBaseUrl(QStringLiteral("https://a.example")));
        runSync(tokens->saveBaseUrl(QStringLiteral("https://a.example")));
        runSync(tokens->saveBaseUrl(QString()));
        QCOMPARE(memory->writes, 1);
        QCOMPARE(memory->value(QStringLiteral("panel_base_url")), std::optional<QString>(QStringLiteral("https://a.example")));
    }

    // The order is machine id, then stored id, then a new random one; an empty string at either of
    // the first two steps moves on to the next.
    void deviceIdFallbacks_data()
    {
        QTest::addColumn<QString>("hardware"); // "<none>" for nothing
        QTest::addColumn<QString>("stored");   // "<none>" for nothing
        QTest::addColumn<QString>("expected"); // "<random>" for a new dev: id
        QTest::newRow("machine id wins over a stored one") << "win:1a2b" << "dev:00ff" << "win:1a2b";
        QTest::newRow("stored id next") << "<none>" << "dev:00ff" << "dev:00ff";
        QTest::newRow("empty machine id counts as none") << "" << "dev:00ff" << "dev:00ff";
        QTest::newRow("new random id last") << "<none>" << "<none>" << "<random>";
        QTest::newRow("empty stored id counts as none") << "<none>" << "" << "<random>";
    }

    void deviceIdFallbacks()
    {
        QFETCH(QString, hardware);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        const auto optional = [](const QString &text) { return text == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(text); };
        auto memory = std::make_shared<MemoryStore>();
        if (optional(stored))
            memory->entries = {{"device_id", stored}};
        auto tokens = tokenStoreOver(memory, optional(hardware));

        const QString id = runSync(tokens->deviceId());
        if (expected == QLatin1String("<random>")) {
            // The random form is the dev: tag and 32 lower-case hex digits.
            static const QRegularExpression form(QStringLiteral("^dev:[0-9a-f]{32}$"));
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        } else {
            QCOMPARE(id, expected);
        }
        // Whatever id was chosen ends up in the store. In the first row "win:1a2b" replaces the
        // stored "dev:00ff".
        QCOMPARE(memory->value(QStringLiteral("device_id")), std::optional<QString>(id));
        const int writes = memory->writes;
        QCOMPARE(runSync(tokens->deviceId()), id);
        // Asking again in the same run gives the same id without another write.
        QCOMPARE(memory->writes, writes);

        // The next run finds the same id.
        auto nextRun = tokenStoreOver(memory, optional(hardware));
        // A new TokenStore has nothing in memory, so in the random rows this id can only come from
        // the store.
        QCOMPARE(runSync(nextRun->deviceId()), id);
    }

    void generatedIdsDiffer()
    {
        QVERIFY(TokenStore::_generateDeviceId() != TokenStore::_generateDeviceId());
    }

    // Sample output of the Windows reg tool. Accepted values are lower-cased and tagged "win:".
    // The name must match in case and the type must be REG_SZ; a value made only of zeros or
    // hyphens identifies no machine and counts as none.
    void machineGuidFromRegOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("deviceId"); // "<none>" for nothing
        const QString head = QStringLiteral("\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\r\n");
        QTest::newRow("upper-case GUID")
            << head + QStringLiteral("    MachineGuid    REG_SZ    1A2B3C4D-AAAA-BBBB-CCCC-0123456789EF\r\n\r\n")
            << "win:1a2b3c4d-aaaa-bbbb-cccc-0123456789ef";
        QTest::newRow("tabs between columns")
            << head + QStringLiteral("\tMachineGuid\tREG_SZ\tabcdef01-2345-6789-abcd-ef0123456789\r\n")
            << "win:abcdef01-2345-6789-abcd-ef0123456789";
        QTest::newRow("all zeros") << head + QStringLiteral("    MachineGuid    REG_SZ    00000000-0000-0000-0000-000000000000\r\n") << "<none>";
        QTest::newRow("only hyphens") << head + QStringLiteral("    MachineGuid    REG_SZ    ----\r\n") << "<none>";
        QTest::newRow("name in other case") << head + QStringLiteral("    machineguid    REG_SZ    1A2B\r\n") << "<none>";
        QTest::newRow("other type") << head + QStringLiteral("    MachineGuid    REG_DWORD    0x1\r\n") << "<none>";
        QTest::newRow("error text") << QStringLiteral("ERROR: The system was unable to find the specified registry key or value.\r\n") << "<none>";
    }

    void machineGuidFromRegOutput()
    {
        QFETCH(QString, output);
        QFETCH(QString, deviceId);
        // A value the parser rejects passes through tagged() as nullopt, without a bare "win:"
        // being made of it.
        const auto id = DeviceIdParsing::tagged(QStringLiteral("win"), DeviceIdParsing::machineGuidFromRegOutput(output));
        QCOMPARE(id.value_or(QStringLiteral("<none>")), deviceId);
    }

    void machineIdFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("deviceId");
        // Never the machine id itself: an id derived from it for this
        // application (the value systemd-id128 gives for our application id).
        QTest::newRow("systemd machine id") << QByteArray("4C1F0D2E9B8A47C6A5D3E2F1A0B9C8D7\n") << "linux:6fa48c14-3931-48df-a1ca-2d08307f94d4";
        // Letter case and the line end make no difference: both forms of this machine id lead to
        // the same derived id.
        QTest::newRow("lower case, no line end") << QByteArray("4c1f0d2e9b8a47c6a5d3e2f1a0b9c8d7") << "linux:6fa48c14-3931-48df-a1ca-2d08307f94d4";
        // One digit short, 31 instead of 32, which is enough to reject the file.
        QTest::newRow("too short") << QByteArray("4c1f0d2e9b8a47c6a5d3e2f1a0b9c8d\n") << "<none>";
        QTest::newRow("uninitialized") << QByteArray("uninitialized\n") << "<none>";
        QTest::newRow("empty") << QByteArray("") << "<none>";
        QTest::newRow("zeros") << QByteArray("00000000000000000000000000000000\n") << "<none>";
        QTest::newRow("two lines") << QByteArray("abc\ndef\n") << "<none>";
    }

    void machineIdFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, deviceId);
        // Three steps in a row: read the machine id, derive the application's id from it, add the
        // tag. If the first step finds nothing, the later ones pass that on.
        const auto id = DeviceIdParsing::tagged(
            QStringLiteral("linux"), DeviceIdParsing::appSpecificId(DeviceIdParsing::machineIdFromFile(content), DeviceIdParsing::applicationId()));
        QCOMPARE(id.value_or(QStringLiteral("<none>")), deviceId);
    }

    void deviceIdIsSystemdsAppSpecificMachineId()
    {
#ifndef Q_OS_LINUX
        QSKIP("the systemd machine id is Linux's");
#else
        const QString systemdId128 = QStandardPaths::findExecutable(QStringLiteral("systemd-id128"));
        QFile machineIdFile(QStringLiteral("/etc/machine-id"));
        // The condition also opens the file that the next statement reads, so it cannot be dropped
        // or moved below it.
        VEYRA_REQUIRE(!systemdId128.isEmpty() && machineIdFile.open(QIODevice::ReadOnly), "systemd-id128 and /etc/machine-id");
        const QString machineId = QString::fromLatin1(machineIdFile.readAll()).trimmed();
        QProcess systemd;
        // With -u the tool prints the id in hyphenated UUID form, the form the device id has after
        // its "linux:" tag. The application id is passed as hex digits.
        systemd.start(systemdId128, {QStringLiteral("-u"), QStringLiteral("machine-id"),
                                     QStringLiteral("--app-specific=") + QString::fromLatin1(DeviceIdParsing::applicationId().toHex())});
        QVERIFY(systemd.waitForFinished(10000));
        QCOMPARE(systemd.exitCode(), 0);
        const QString expected = QStringLiteral("linux:") + QString::fromLatin1(systemd.readAllStandardOutput()).trimmed();

        // What registration sends: the same on every run, never the raw id.
        const std::optional<QString> first = runSync(DeviceIdentity::hardwareId());
        // Also guards the dereference further down: if there is no id, the comparison fails and
        // the test returns here.
        QCOMPARE(first, std::optional<QString>(expected));
        QCOMPARE(runSync(DeviceIdentity::hardwareId()), first);
        QVERIFY(!first->contains(machineId));
#endif
    }
};

// Starts the tests with a QCoreApplication: timers and coroutines get an event loop, and no
// display is needed.
QTEST_GUILESS_MAIN(TestTokenStore)
#include "tst_token_store.moc"
