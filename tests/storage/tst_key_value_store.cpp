/*
 * Drives WindowsFileKeyValueStore against real files in a temporary home and checks both what it
 * reads back and the bytes, names and modes it leaves on disk. Test slots write through a store,
 * or plant a file, key or folder by hand, then look through the store with readKey and past it
 * with readBytes, memberNames or member. The path in m_file is shared by the slots and set afresh
 * by init, which Qt Test runs before each slot and each data row. A slot with a _data partner gets
 * one row at a time through QFETCH. A few slots use DataProtection and FileWriteQueue directly.
 */
#include "storage/data_protection.h"
#include "storage/file_write_queue.h"
#include "storage/storage_error.h"
#include "storage/windows_file_key_value_store.h"
#include "run_sync.h"
#ifdef Q_OS_UNIX
#include "hung_file.h"
#include <cstdio>
#endif

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers can compare
// "before" and "after" even when there was no file at all.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed check in a helper returns from the helper only: the failure is recorded, but the
    // calling test goes on to its next line.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Names come in file order because ordered_json keeps it, which lets tests check the order as well
// as the set. Parsing is told not to throw: a broken file gives a discarded value, which is no
// object, and so an empty list.
QStringList memberNames(const QString &path)
{
    QStringList names;
    const QByteArray bytes = readBytes(path);
    const auto document = nlohmann::ordered_json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_object()) {
        for (const auto &[name, value] : document.items())
            names << QString::fromStdString(name);
    }
    return names;
}

// Gives the string as it stands in the file, still protected, where readKey would give the opened
// value. The marker "<absent>" keeps a missing member apart from an empty one. The member must be
// a string, or get throws.
QString member(const QString &path, const char *name)
{
    const QByteArray bytes = readBytes(path);
    const auto document = nlohmann::ordered_json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (!document.is_object() || !document.contains(name))
        return QStringLiteral("<absent>");
    return QString::fromStdString(document[name].get<std::string>());
}

#ifdef Q_OS_UNIX
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type but keeps the set-id and sticky bits, so a stray one of those
    // also breaks a comparison with 0600 or 0700. The -1 above can match no real mode.
    return int(info.st_mode & 07777);
}
#endif

std::optional<QString> readKey(KeyValueStore &store, const QString &key)
{
    return runSync(store.read(key));
}

// Sets `done` once `task` has finished (whatever its outcome is rethrown).
QCoro::Task<> markDone(QCoro::Task<> task, bool &done)
{
    // An exception leaves here before the flag is set, so true means success and not just an end.
    // The flag is held by reference and must outlive the returned task.
    co_await std::move(task);
    done = true;
}

} // namespace

// Environment variables belong to the whole process, so a slot that changes one that init does not
// set must put it back itself.
class TestKeyValueStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    // Several stores may be opened over this one path within a slot; that is how the tests play
    // the parts of independent users of the same file.
    QString m_file;

    QString keyFile() const { return QFileInfo(m_file).path() + QStringLiteral("/state.key"); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        // This deletes the temporary folder itself and not just its content, hence the mkpath
        // after it. The path stays the same for the whole run.
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
        qputenv("LOCALAPPDATA", QFile::encodeName(m_home.path()));
        qunsetenv("APPDATA");
        // Must follow the environment changes above, which it depends on. The result is
        // Orlivo/Client/state.json below the temporary home, and neither of those two folders
        // exists yet: tests that need them make them or let the store do so.
        m_file = WindowsFileKeyValueStore::_defaultFile();
    }

    // An empty cell means that the variable is unset. Each row takes away the source that won in
    // the row before or spoils it, so that the next one in the order of preference has to show.
    void defaultFileFollowsTheEnvironment_data()
    {
        QTest::addColumn<QString>("localAppData");
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("expected"); // relative to the temporary home
        QTest::newRow("LOCALAPPDATA first") << "local" << "roaming" << "xdg" << "local/Orlivo/Client/state.json";
        QTest::newRow("APPDATA when LOCALAPPDATA is unset") << "" << "roaming" << "xdg" << "roaming/Orlivo/Client/state.json";
        QTest::newRow("XDG data home next") << "" << "" << "xdg" << "xdg/Orlivo/Client/state.json";
        // The leading hyphen is a marker for the test and not part of the value: the variable is
        // set to "relative", without the temporary home in front. Such a path would depend on the
        // working folder, so the home folder is expected to win.
        QTest::newRow("relative XDG data home ignored") << "" << "" << "-relative" << "home/.local/share/Orlivo/Client/state.json";
        QTest::newRow("home data folder last") << "" << "" << "" << "home/.local/share/Orlivo/Client/state.json";
    }

    void defaultFileFollowsTheEnvironment()
    {
        QFETCH(QString, localAppData);
        QFETCH(QString, appData);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, expected);
        const QString root = m_home.path() + QLatin1Char('/');
        const QByteArray savedHome = qgetenv("HOME");
        const auto setOrUnset = [&](const char *name, const QString &value) {
            // An unset variable and one set to an empty string are different things to the
            // environment; the table's empty cells stand for the first.
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value.startsWith(QLatin1Char('-')) ? value.mid(1) : root + value));
        };
        setOrUnset("LOCALAPPDATA", localAppData);
        setOrUnset("APPDATA", appData);
        setOrUnset("XDG_DATA_HOME", xdgDataHome);
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("home")));

        const QString file = WindowsFileKeyValueStore::_defaultFile();

        // Put back before the comparison, because a failing QCOMPARE returns at once and later
        // slots would then run with the changed home.
        qputenv("HOME", savedHome);
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(file, root + expected);
    }

    void valuesReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("ascii") << QStringLiteral("token-123");
        QTest::newRow("chinese") << QStringLiteral("密码：测试");
        // The mark comes first, where a decoder might take it for an encoding hint and swallow it.
        // The emoji needs two UTF-16 units and four UTF-8 bytes, which shows up code that treats a
        // unit as a character.
        QTest::newRow("outside the BMP and a byte-order mark") << QStringLiteral("\uFEFF😀 x");
        QTest::newRow("quotes, backslash, controls") << QStringLiteral("a\"b\\c\n\t\u0001");
        QTest::newRow("long") << QString(2000, QLatin1Char('z'));
        QTest::newRow("empty") << QString();
    }

    void valuesReadBackUnchanged()
    {
        QFETCH(QString, value);
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("k"), value));
        const auto read = readKey(store, QStringLiteral("k"));
        // Checked apart from the value so that the empty row means something: a stored empty
        // string must come back as a value and not as an absent key.
        QVERIFY(read.has_value());
        QCOMPARE(*read, value);
        // A second instance over the same file sees it too: nothing is cached.
        WindowsFileKeyValueStore other(m_file);
        QCOMPARE(readKey(other, QStringLiteral("k")), std::optional<QString>(value));
    }

    void fileIsCompactAndKeepsFirstWrittenOrder()
    {
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("auth_data"), QStringLiteral("t1")));
        runSync(store.write(QStringLiteral("email"), QStringLiteral("a@b.c")));
        runSync(store.write(QStringLiteral("empty"), QString()));
        // The second write to this key must change its value and not its place: auth_data stays
        // ahead of email, and the read at the end gives t2.
        runSync(store.write(QStringLiteral("auth_data"), QStringLiteral("t2")));
        runSync(store.write(QStringLiteral("ui_theme"), QStringLiteral("bright")));

        const QString text = QString::fromUtf8(readBytes(m_file));
        const QString sealed = QStringLiteral("\"dpapi:[A-Za-z0-9+/]+={0,2}\"");
        // The single arg call fills each %1, since QString::arg replaces all occurrences of the
        // lowest marker. With both ends anchored and no room for spaces, the pattern also proves
        // compact output. The empty value is expected as a bare "" and not in protected form.
        const QRegularExpression shape(QStringLiteral("^\\{\"auth_data\":%1,\"email\":%1,\"empty\":\"\",\"ui_theme\":%1\\}$").arg(sealed));
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
        QCOMPARE(readKey(store, QStringLiteral("auth_data")), std::optional<QString>(QStringLiteral("t2")));
    }

    void protectedFormsDifferEachTime()
    {
        // The store makes the folder before it protects anything.
        QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
        DataProtection protection(QFileInfo(m_file).path());
        const auto first = protection.protect(QStringLiteral("same"));
        const auto second = protection.protect(QStringLiteral("same"));
        QVERIFY(first && second);
        // Equal values must not be recognisable as equal from the file, yet both forms have to
        // open to the same text.
        QVERIFY(*first != *second);
        QCOMPARE(protection.unprotect(*first), std::optional<QString>(QStringLiteral("same")));
        QCOMPARE(protection.unprotect(*second), std::optional<QString>(QStringLiteral("same")));
    }

    // Reading is tolerant: a plain string counts as a value, other JSON values come back as their
    // JSON text, and whatever cannot be parsed or opened counts as absent instead of raising an
    // error.
    void membersAsFound_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // "<none>" for absent
        QTest::newRow("plain text") << QByteArray("{\"k\":\"plain\"}") << "plain";
        QTest::newRow("number") << QByteArray("{\"k\":5}") << "5";
        QTest::newRow("boolean") << QByteArray("{\"k\":true}") << "true";
        // A JSON null is a member that is there, so it reads as the text "null" and not as an
        // absent key.
        QTest::newRow("null") << QByteArray("{\"k\":null}") << "null";
        QTest::newRow("empty string") << QByteArray("{\"k\":\"\"}") << "";
        QTest::newRow("bad Base64") << QByteArray("{\"k\":\"dpapi:@@not base64@@\"}") << "<none>";
        QTest::newRow("non-Latin-1 after the prefix") << QByteArray("{\"k\":\"dpapi:数据\"}") << "<none>";
        // Decoding succeeds here and opening the result must fail, unlike the two rows above,
        // which stop before there are any bytes to open.
        QTest::newRow("valid Base64 that was never sealed") << QByteArray("{\"k\":\"dpapi:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"}") << "<none>";
        QTest::newRow("prefix only") << QByteArray("{\"k\":\"dpapi:\"}") << "<none>";
        QTest::newRow("array") << QByteArray("[{\"k\":\"plain\"}]") << "<none>";
        QTest::newRow("invalid JSON") << QByteArray("not json") << "<none>";
        // The member k is complete, but the document around it is not. Nothing is salvaged from a
        // file that does not parse as a whole.
        QTest::newRow("half written") << QByteArray("{\"k\":\"plain\",\"j\":\"dpa") << "<none>";
        QTest::newRow("invalid UTF-8") << QByteArray("{\"k\":\"\xff\xfe\"}") << "<none>";
        QTest::newRow("empty file") << QByteArray() << "<none>";
        // The pair to the next row: two levels are given back as text, while 200000 balanced
        // levels are valid JSON that a recursive reader could only follow by exhausting the stack.
        QTest::newRow("nested a little") << QByteArray("{\"k\":[[1]]}") << "[[1]]";
        QTest::newRow("nested far too deep")
            << QByteArray("{\"k\":" + QByteArray(200000, '[') + QByteArray(200000, ']') + "}") << "<none>";
    }

    void membersAsFound()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        writeBytes(m_file, content);
        WindowsFileKeyValueStore store(m_file);
        const auto read = readKey(store, QStringLiteral("k"));
        // The marker keeps an absent key apart from the "empty string" row, whose expected value
        // is an empty text.
        QCOMPARE(read.value_or(QStringLiteral("<none>")), expected);
    }

    void nextWriteRewritesWhatWasFound_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("membersAfter");
        QTest::newRow("corrupt file replaced") << QByteArray("{{{") << QStringList{"new"};
        QTest::newRow("array replaced") << QByteArray("[1,2]") << QStringList{"new"};
        // The byte c3 announces a two-byte character and 28 cannot continue it. Bad encoding costs
        // the whole file, while the damaged value in the next row costs only its own member.
        QTest::newRow("invalid UTF-8 replaced") << QByteArray("{\"k\":\"\xc3\x28\"}") << QStringList{"new"};
        QTest::newRow("damaged value dropped, others kept in place")
            << QByteArray("{\"plain\":\"p\",\"bad\":\"dpapi:%%%\",\"empty\":\"\"}") << QStringList{"plain", "empty", "new"};
    }

    void nextWriteRewritesWhatWasFound()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, membersAfter);
        writeBytes(m_file, content);
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("new"), QStringLiteral("value")));
        // Order counts here. In the last row "bad" goes, "plain" and "empty" keep their places,
        // and "new" is added at the end.
        QCOMPARE(memberNames(m_file), membersAfter);
        QCOMPARE(readKey(store, QStringLiteral("new")), std::optional<QString>(QStringLiteral("value")));
        if (membersAfter.contains(QStringLiteral("plain"))) {
            // The plain member is now stored protected and still reads the same.
            QVERIFY(member(m_file, "plain").startsWith(QStringLiteral("dpapi:")));
            QCOMPARE(member(m_file, "empty"), QString());
            QCOMPARE(readKey(store, QStringLiteral("plain")), std::optional<QString>(QStringLiteral("p")));
        }
    }

    void removeOnMissingFileCreatesEmptyObject()
    {
        // Makes sure that the folder is missing too, so that the remove below has to create folder
        // and file and not just the file.
        QVERIFY(!QFileInfo::exists(QFileInfo(m_file).path()));
        WindowsFileKeyValueStore store(m_file);
        QCOMPARE(readKey(store, QStringLiteral("auth_data")), std::nullopt);
        runSync(store.remove(QStringLiteral("auth_data")));
        QCOMPARE(readBytes(m_file), QByteArray("{}"));
    }

    void removeTakesOnlyThatKey()
    {
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("a"), QStringLiteral("1")));
        runSync(store.write(QStringLiteral("b"), QStringLiteral("2")));
        runSync(store.write(QStringLiteral("c"), QStringLiteral("3")));
        runSync(store.remove(QStringLiteral("b")));
        // Removing a key that is not there must neither fail nor disturb the others.
        runSync(store.remove(QStringLiteral("missing")));
        QCOMPARE(memberNames(m_file), (QStringList{"a", "c"}));
        QCOMPARE(readKey(store, QStringLiteral("b")), std::nullopt);
        QCOMPARE(readKey(store, QStringLiteral("c")), std::optional<QString>(QStringLiteral("3")));
    }

    void overlappingWritesOfTwoInstancesKeepBothKeys()
    {
#ifndef Q_OS_UNIX
        QSKIP("holding a write inside its cycle needs a FIFO");
#else
        // The credentials' write is held inside its cycle, reading a FIFO that
        // stands in for the file. The theme store's write starts meanwhile: it
        // must wait for its turn instead of reading the file that the first
        // write is about to replace.
        HungFile hung(m_file);
        QVERIFY(hung.isValid());
        WindowsFileKeyValueStore credentials(m_file);
        WindowsFileKeyValueStore theme(m_file);
        bool credentialsDone = false;
        bool themeDone = false;
        QCoro::Task<> first = markDone(credentials.write(QStringLiteral("auth_data"), QStringLiteral("token")), credentialsDone);
        // From here on the first write is known to be inside its cycle with the FIFO open.
        // Starting the second write earlier would leave it to chance which of them goes first.
        QTRY_VERIFY(hung.hasReader());

        // The file is back in place as the next cycle will find it.
        writeBytes(m_file + QStringLiteral(".next"), QByteArray("{\"keep\":\"plain\"}"));
        // The content is prepared under another name because writing to m_file would open the FIFO
        // itself. The rename swaps only the directory entry: the first write still reads the FIFO
        // it has open, and the next one to open the path finds a regular file.
        QCOMPARE(::rename(QFile::encodeName(m_file + QStringLiteral(".next")).constData(), QFile::encodeName(m_file).constData()), 0);
        QCoro::Task<> second = markDone(theme.write(QStringLiteral("ui_theme"), QStringLiteral("bright")), themeDone);
        // It waits for its turn, or, without turns, has already gone through.
        QTRY_VERIFY(FileWriteQueue::waiting(m_file) == 1 || themeDone);
        // Proves that the two writes really overlap; otherwise the test would pass without having
        // tried anything.
        QVERIFY(!credentialsDone);

        // Lets the first write finish with keep and auth_data; the second then reads that and adds
        // ui_theme. Without turns the second would have stored keep and ui_theme already, and the
        // first would now replace that with keep and auth_data, losing the theme.
        hung.feed(QByteArray("{\"keep\":\"plain\"}"));
        runSync(std::move(first));
        runSync(std::move(second));
        QCOMPARE(memberNames(m_file), (QStringList{"keep", "auth_data", "ui_theme"}));
        QCOMPARE(readKey(theme, QStringLiteral("auth_data")), std::optional<QString>(QStringLiteral("token")));
#endif
    }

    void manyWritesInFlightKeepEveryKey()
    {
        WindowsFileKeyValueStore credentials(m_file);
        WindowsFileKeyValueStore theme(m_file);
        // Started together and awaited afterwards, as the unawaited base-URL
        // save and the theme store do; they are in flight on workers together.
        std::vector<QCoro::Task<>> tasks;
        QStringList keys;
        for (int i = 0; i < 8; ++i) {
            keys << QStringLiteral("c%1").arg(i) << QStringLiteral("t%1").arg(i);
            // QCoro tasks start when they are called and not when they are awaited, so the loop
            // leaves sixteen writes under way, alternating between the two instances.
            tasks.push_back(credentials.write(keys.at(keys.size() - 2), QStringLiteral("v")));
            tasks.push_back(theme.write(keys.last(), QStringLiteral("v")));
        }
        // Started last and through the other instance. It must take its turn after the write of
        // c0, or c0 would come back. What is left is t0, c1, t1 and so on to t7, in the order in
        // which the writes were started.
        tasks.push_back(theme.remove(QStringLiteral("c0")));
        keys.removeFirst();
        for (auto &task : tasks)
            runSync(std::move(task));
        QCOMPARE(memberNames(m_file), keys);
    }

    void writeQueueLetsOneTurnInAtATime()
    {
        auto first = runSync(FileWriteQueue::enter(m_file));
        QStringList order;
        // The file and the log are passed as parameters and not captured: parameters are kept in
        // the coroutine's frame, while captures live in the lambda object, which is gone at the
        // end of this statement although the coroutine is still waiting.
        auto second = [](QString file, QStringList &log) -> QCoro::Task<> {
            const auto turn = co_await FileWriteQueue::enter(file);
            log << QStringLiteral("second");
        }(m_file, order);
        // Another file has its own lane.
        auto elsewhere = runSync(FileWriteQueue::enter(m_file + QStringLiteral(".other")));
        // Gives the waiter a chance to run too early, so that the empty log means it was held back
        // and not merely never scheduled.
        QCoreApplication::processEvents();
        QVERIFY(order.isEmpty());

        // Logged while the turn is still held. The next line moves the turn into a local that dies
        // at the closing brace, which releases it, and QTRY_COMPARE then runs the event loop in
        // which the waiter wakes.
        order << QStringLiteral("first done");
        { const auto released = std::move(first); }
        QTRY_COMPARE(order, (QStringList{"first done", "second"}));
        runSync(std::move(second));
    }

    // A turn taken and dropped between a release and the waiter's wake-up:
    // two releases reach the waiter before it runs, and it wakes once.
    void writeQueueWakesAWaiterOnceForTwoReleases()
    {
        auto first = runSync(FileWriteQueue::enter(m_file));
        int turns = 0;
        auto second = [](QString file, int &turns) -> QCoro::Task<> {
            const auto turn = co_await FileWriteQueue::enter(file);
            ++turns;
        }(m_file, turns);
        QCoreApplication::processEvents();
        // The waiter has to be queued before the release, or there would be no wake-up to
        // duplicate.
        QCOMPARE(FileWriteQueue::waiting(m_file), 1);

        { const auto released = std::move(first); }
        // The lane is free until the waiter runs: a newcomer goes in and out
        // without the event loop running in between.
        { const auto passing = FileWriteQueue::enter(m_file); }
        QTRY_COMPARE(turns, 1);
        runSync(std::move(second));
        // Keeps the event loop running for a moment after the waiter has finished, so that a
        // second wake-up arriving late would hit the ended coroutine here and not in some later
        // test.
        QTest::qWait(20);
        QCOMPARE(FileWriteQueue::waiting(m_file), 0);
        // Comes back only if the lane was left free; a count upset by the two releases would make
        // this wait.
        const auto later = runSync(FileWriteQueue::enter(m_file));
    }

    void writeReplacesTheFileInsteadOfRewritingIt()
    {
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("a"), QStringLiteral("1")));
        QFile before(m_file);
        // Opened but not read until the second write is over, so no old content sits in a buffer
        // and the later readAll shows what this open file holds by then.
        QVERIFY(before.open(QIODevice::ReadOnly));

        runSync(store.write(QStringLiteral("b"), QString(500, QLatin1Char('x'))));

        // The old file, still open, is whole: the new content went to a new file.
        const QByteArray old = before.readAll();
        QCOMPARE(memberNames(m_file), (QStringList{"a", "b"}));
        QVERIFY2(old.startsWith("{\"a\":") && old.endsWith("}") && !old.contains("\"b\""), old.constData());
        QStringList left = QDir(QFileInfo(m_file).path()).entryList(QDir::Files | QDir::Hidden);
        // Left out of the comparison because a key file is kept on Unix and not on Windows; the
        // rest must be the same on both.
        left.removeAll(QStringLiteral("state.key"));
        QCOMPARE(left, QStringList{"state.json"});
    }

    void writeRemovesTemporariesLeftByKilledWrites()
    {
        // Only names of the form a killed QSaveFile leaves are taken.
        const QString folder = QFileInfo(m_file).path();
        // What decides is a suffix of exactly six characters: Ab12Cd is removed, while bak has
        // three and Ab12Cd7 has seven, so both stay. The last name does not begin with that of the
        // state file.
        for (const char *name : {"state.json.Ab12Cd", "state.json.bak", "state.json.Ab12Cd7", "notes.txt"})
            writeBytes(folder + QLatin1Char('/') + QLatin1String(name), QByteArray("{\"auth_data\":\"old\"}"));
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("a"), QStringLiteral("1")));
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("state.key"));
        QCOMPARE(left, (QStringList{"notes.txt", "state.json", "state.json.Ab12Cd7", "state.json.bak"}));
    }

    void unreadableFileFailsWritesAndKeepsEntries()
    {
        // A folder in place of the file cannot be opened as a file.
        QVERIFY(QDir().mkpath(m_file));
        QVERIFY(QFile(m_file + QStringLiteral("/keep")).open(QIODevice::WriteOnly));
        WindowsFileKeyValueStore store(m_file);

        // Reading and writing part ways here. A read may report nothing, but a write that took the
        // unreadable file for an empty one would replace entries it never saw, so it has to fail.
        QCOMPARE(readKey(store, QStringLiteral("a")), std::nullopt);
        try {
            runSync(store.write(QStringLiteral("a"), QStringLiteral("1")));
            QFAIL("the write should have failed");
        } catch (const StorageError &error) {
            QCOMPARE(error.kind(), StorageError::Kind::fileSystem);
        }
        QVERIFY(QFileInfo::exists(m_file + QStringLiteral("/keep")));
    }

    void writeCutShortKeepsWhatWasStored_data()
    {
        QTest::addColumn<bool>("keyExists");
        QTest::addColumn<QString>("kind"); // of the failure
        // The existing key decides where the write runs out of room. With a key in place the state
        // file is the first thing cut short; without one it is the key, and that failure is
        // reported as another kind.
        QTest::newRow("state file cut short") << true << "fileSystem";
        QTest::newRow("key cut short") << false << "platform";
    }

    // A full disk or a quota, made with the file size limit: permission bits
    // would not stop root, which runs the suite.
    void writeCutShortKeepsWhatWasStored()
    {
        QFETCH(bool, keyExists);
        QFETCH(QString, kind);
#ifndef Q_OS_UNIX
        QSKIP("the file size limit is POSIX");
#else
        WindowsFileKeyValueStore store(m_file);
        if (keyExists)
            runSync(store.write(QStringLiteral("auth_data"), QStringLiteral("token")));
        else
            QVERIFY(QDir().mkpath(QFileInfo(m_file).path()));
        const QByteArray before = readBytes(m_file);

        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the limit raises a signal that by default ends the process. Ignored, it turns
        // into an ordinary failed write that the store can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered: a process may raise that again up to its hard limit,
        // whereas a lowered hard limit could need privileges to restore.
        limited.rlim_cur = 16; // shorter than the key and than any state file
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        std::optional<StorageError> failure;
        try {
            runSync(store.write(QStringLiteral("email"), QString(1000, QLatin1Char('e'))));
        } catch (const StorageError &error) {
            // Kept for later instead of checked here, because a failing check returns at once and
            // would leave the rest of the run with the small limit and the ignored signal.
            failure = error;
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(failure);
        QCOMPARE(failure->kind(), kind == QLatin1String("platform") ? StorageError::Kind::platform : StorageError::Kind::fileSystem);
        // Nothing half-written stays: the old file (or none), the whole key (or none).
        QCOMPARE(readBytes(m_file), before);
        // With no key at the start, the folder must be empty again: neither a partial key nor a
        // temporary file may stay behind.
        const QStringList expected = keyExists ? QStringList{"state.json", "state.key"} : QStringList{};
        QCOMPARE(QDir(QFileInfo(m_file).path()).entryList(QDir::Files | QDir::Hidden), expected);
        if (keyExists)
            QCOMPARE(readKey(store, QStringLiteral("auth_data")), std::optional<QString>(QStringLiteral("token")));
        // And the next write, with room again, works.
        runSync(store.write(QStringLiteral("email"), QStringLiteral("a@b")));
        QCOMPARE(readKey(store, QStringLiteral("email")), std::optional<QString>(QStringLiteral("a@b")));
#endif
    }

    void privateModes()
    {
#ifndef Q_OS_UNIX
        QSKIP("Windows keeps the profile's permissions");
#else
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("a"), QStringLiteral("1")));
        QCOMPARE(modeOf(m_file), 0600);
        QCOMPARE(modeOf(keyFile()), 0600);
        QCOMPARE(modeOf(QFileInfo(m_file).path()), 0700);
        // The store had to make both folders, and the outer one must be as private as the one that
        // holds the file.
        QCOMPARE(modeOf(m_home.path() + QStringLiteral("/Orlivo")), 0700);
        // A rewrite keeps the file private too.
        runSync(store.write(QStringLiteral("a"), QStringLiteral("2")));
        // Each write puts a new file in place, so the mode has to be set anew and is not carried
        // over from the old file.
        QCOMPARE(modeOf(m_file), 0600);
#endif
    }

    void keyProblems_data()
    {
        QTest::addColumn<QByteArray>("keyContent"); // "<delete>" removes it, "<link>" makes it a link to a key
        QTest::addColumn<QString>("setAside");      // what the write leaves beside the new key
        QTest::newRow("key lost: a new key, old values unreadable") << QByteArray("<delete>") << "";
        // It has the right length, so nothing marks it as damaged and nothing is set aside; it
        // just cannot open what the former key sealed.
        QTest::newRow("other key: old values unreadable") << QByteArray(32, 'k') << "";
        // A short key (a creation cut off by an older client) would lock the
        // user out for good: it is moved aside and the user signs in again.
        QTest::newRow("short key: replaced") << QByteArray(7, 'k') << "state.key.damaged";
        QTest::newRow("long key: replaced") << QByteArray(33, 'k') << "state.key.damaged";
        QTest::newRow("empty key: replaced") << QByteArray() << "state.key.damaged";
        // Never followed: it could lead to a file another user can read.
        QTest::newRow("key is a link: replaced") << QByteArray("<link>") << "state.key.damaged";
    }

    void keyProblems()
    {
        QFETCH(QByteArray, keyContent);
        QFETCH(QString, setAside);
#ifndef Q_OS_UNIX
        QSKIP("Windows binds values to the user account, not to a key file");
#else
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("secret"), QStringLiteral("s")));
        // An empty value is stored without protection, so it is the one that should survive losing
        // the key.
        runSync(store.write(QStringLiteral("empty"), QString()));
        const QByteArray oldKey = readBytes(keyFile());
        if (keyContent == "<delete>") {
            QVERIFY(QFile::remove(keyFile()));
        } else if (keyContent == "<link>") {
            // The link leads to the very key that sealed the values.
            const QString elsewhere = m_home.path() + QStringLiteral("/elsewhere.key");
            QVERIFY(QFile::rename(keyFile(), elsewhere));
            // Since the link leads to the right key, following it would make the old value
            // readable. The absent value expected below therefore proves that the link is refused.
            QVERIFY(QFile::link(elsewhere, keyFile()));
        } else {
            writeBytes(keyFile(), keyContent);
        }

        QCOMPARE(readKey(store, QStringLiteral("secret")), std::nullopt);
        QCOMPARE(readKey(store, QStringLiteral("empty")), std::optional<QString>(QString()));

        runSync(store.write(QStringLiteral("new"), QStringLiteral("n")));
        // The write drops the member that can no longer be opened and keeps the empty one in its
        // place ahead of the new one.
        QCOMPARE(memberNames(m_file), (QStringList{"empty", "new"}));
        QCOMPARE(readKey(store, QStringLiteral("new")), std::optional<QString>(QStringLiteral("n")));
        const QFileInfo key(keyFile());
        // Both halves are needed, because isFile looks through a link and would accept one that
        // leads to a regular file.
        QVERIFY(key.isFile() && !key.isSymLink());
        QCOMPARE(key.size(), 32);
        QCOMPARE(modeOf(keyFile()), 0600);
        QVERIFY(readBytes(keyFile()) != oldKey);
        // The System filter adds special files and links that lead nowhere, so that a leftover of
        // that sort is not overlooked.
        QStringList left = QDir(QFileInfo(m_file).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QStringList expected{QStringLiteral("state.json"), QStringLiteral("state.key")};
        if (!setAside.isEmpty())
            expected << setAside;
        expected.sort();
        QCOMPARE(left, expected);
#endif
    }

    void keyCreationLeftoversAreRemoved()
    {
#ifndef Q_OS_UNIX
        QSKIP("Windows keeps no key file");
#else
        // What creations killed before their link or their clean-up leave.
        const QString folder = QFileInfo(m_file).path();
        // The first two have the six-character suffix of a temporary and must go; "notes" has five
        // and stays. Each holds 32 bytes, the size of a real key, so it is the name that decides
        // and not the content.
        for (const char *name : {"state.key.Ab12Cd", "state.key.xY9zzz", "state.key.notes"})
            writeBytes(folder + QLatin1Char('/') + QLatin1String(name), QByteArray(32, 'k'));
        WindowsFileKeyValueStore store(m_file);
        runSync(store.write(QStringLiteral("a"), QStringLiteral("1")));
        QCOMPARE(readKey(store, QStringLiteral("a")), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"state.json", "state.key", "state.key.notes"}));
#endif
    }

    void existingFolderIsCheckedAndMadePrivate_data()
    {
        QTest::addColumn<QString>("kind"); // "open", "link", "foreign"
        QTest::addColumn<bool>("usable");
        QTest::newRow("made by someone else with mode 0755: set to 0700") << "open" << true;
        QTest::newRow("a link to another folder: refused") << "link" << false;
        QTest::newRow("owned by another user: refused") << "foreign" << false;
    }

    void existingFolderIsCheckedAndMadePrivate()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
#ifndef Q_OS_UNIX
        QSKIP("Windows keeps the profile's permissions");
#else
        const QString folder = QFileInfo(m_file).path();
        // Makes the parent only, so that the name of the folder itself is still free for the link.
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        if (kind == QLatin1String("link")) {
            const QString target = m_home.path() + QStringLiteral("/target");
            QVERIFY(QDir().mkpath(target));
            // The target already has the mode the store wants, which leaves the link as the one
            // reason to refuse it.
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
            QVERIFY(QFile::link(target, folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            // Giving a folder to another user takes root rights, so this row depends on the suite
            // being run as root.
            if (kind == QLatin1String("foreign"))
                QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }
        WindowsFileKeyValueStore store(m_file);
        if (usable) {
            runSync(store.write(QStringLiteral("a"), QStringLiteral("1")));
            QCOMPARE(modeOf(folder), 0700);
            return;
        }
        try {
            runSync(store.write(QStringLiteral("a"), QStringLiteral("1")));
            QFAIL("the write should have failed");
        } catch (const StorageError &error) {
            QCOMPARE(error.kind(), StorageError::Kind::fileSystem);
        }
        // In the link row these paths lead through the link, so they also show that nothing was
        // written to the target folder.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/state.json")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/state.key")));
#endif
    }
};

// Supplies a main with a QCoreApplication and no GUI, enough for the event loop that the waiting
// coroutines need. The include after it is required because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestKeyValueStore)
#include "tst_key_value_store.moc"
