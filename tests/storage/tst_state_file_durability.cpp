// The state file against crashes and against writers in other processes: a
// writer killed at any moment leaves a whole file with its last finished
// login, and writers in two processes plus this one never drop a key.
#include "test_requirements.h"
#include "state_writer_names.h"
#include "storage/windows_file_key_value_store.h"
#include "api/token_store.h"
#include "run_sync.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <nlohmann/json.hpp>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

using namespace std::chrono_literals;

namespace {

const QString kWriter = QStringLiteral(STATE_WRITER);

std::optional<nlohmann::ordered_json> parsedFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    auto document = nlohmann::ordered_json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    return document;
}

// Waits until the writer has printed "start", keeping what it read.
bool waitForStart(QProcess &writer, QByteArray &out)
{
    while (!out.contains("start\n")) {
        if (!writer.waitForReadyRead(10000))
            return false;
        out += writer.readAllStandardOutput();
    }
    return true;
}

// The last round that the writer reported as finished: one number a line.
qint64 lastReportedRound(const QByteArray &out, qint64 before)
{
    qint64 last = before;
    const QList<QByteArray> lines = out.split('\n');
    for (const QByteArray &line : lines) {
        bool ok = false;
        const qint64 round = line.trimmed().toLongLong(&ok);
        if (ok)
            last = std::max(last, round);
    }
    return last;
}

TokenStore::HardwareIdSource noHardwareId()
{
    return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
}

} // namespace

class TestStateFileDurability : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_file;

    QString folder() const { return QFileInfo(m_file).path(); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_home.isValid());
        QDir(m_home.path()).removeRecursively();
        m_file = m_home.path() + QStringLiteral("/Orlivo/Client/state.json");
        QVERIFY(QDir().mkpath(folder()));
    }

#ifdef Q_OS_UNIX
    void killedWriterLeavesWholeFileWithLastLogin()
    {
        // One undisturbed run from an empty folder tells how long the first
        // round takes after the start (it makes the data-protection key) and
        // how long a round takes, so that the kills land while rounds are
        // written: half of them in the first round, half in the second.
        qint64 firstRoundMs = 0;
        qint64 roundMs = 0;
        qint64 finished = 0;
        {
            QProcess writer;
            writer.start(kWriter, {QStringLiteral("churn"), m_file, QStringLiteral("1")});
            QByteArray out;
            QVERIFY2(waitForStart(writer, out), qPrintable(writer.errorString()));
            QElapsedTimer clock;
            clock.start();
            while (out.count('\n') < 5 && writer.waitForReadyRead(10000)) {
                out += writer.readAllStandardOutput();
                if (firstRoundMs == 0 && out.count('\n') >= 2)
                    firstRoundMs = clock.elapsed();
            }
            QVERIFY2(out.count('\n') >= 5, out.constData());
            roundMs = std::max<qint64>(1, (clock.elapsed() - firstRoundMs) / 3);
            writer.kill();
            writer.waitForFinished();
            finished = lastReportedRound(out + writer.readAllStandardOutput(), 0);
        }

        const int kills = 1000;
        int unreadable = 0;
        int lostLogins = 0;
        int lostKeys = 0;
        int killedInFirstRound = 0;
        int maxTemporaries = 0;
        int damagedKeys = 0;
        int lockouts = 0;
        QRandomGenerator random(20261216);
        WindowsFileKeyValueStore reader(m_file);
        for (int i = 0; i < kills; ++i) {
            // Every fifth writer starts on a fresh folder, so that kills also
            // land while it makes the key.
            const bool fresh = i % 5 == 0;
            if (fresh) {
                for (const QString &name : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
                    QVERIFY(QFile::remove(folder() + QLatin1Char('/') + name));
            }
            QProcess writer;
            writer.start(kWriter, {QStringLiteral("churn"), m_file, QString::number(finished + 1)});
            QByteArray out;
            QVERIFY2(waitForStart(writer, out), qPrintable(writer.errorString()));
            if (i % 2 == 0) {
                // Somewhere in the first round, as long as the last rounds took.
                QThread::msleep(quint64(random.bounded(int(firstRoundMs + 1))));
            } else {
                // Somewhere in the second: once the first is reported. The
                // first round's length is taken again, so that the other
                // kills follow the machine's load.
                QElapsedTimer clock;
                clock.start();
                while (lastReportedRound(out, finished) == finished) {
                    QVERIFY2(writer.waitForReadyRead(30000), out.constData());
                    out += writer.readAllStandardOutput();
                }
                firstRoundMs = std::max<qint64>(1, (3 * firstRoundMs + clock.elapsed()) / 4);
                QThread::msleep(quint64(random.bounded(int(roundMs + 1))));
            }
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            const qint64 before = finished;
            finished = lastReportedRound(out + writer.readAllStandardOutput(), finished);
            if (finished == before)
                ++killedInFirstRound;
            // Only the killed write's own temporary (of the file or of the
            // key) may be left: every write removes the ones before it.
            const int temporaries = int(QDir(folder()).entryList({QStringLiteral("state.*.*")}, QDir::Files | QDir::Hidden).size());
            maxTemporaries = std::max(maxTemporaries, temporaries);

            if (fresh) {
                // The key is there whole or not at all ...
                const QFileInfo key(folder() + QStringLiteral("/state.key"));
                if (key.exists() && key.size() != 32)
                    ++damagedKeys;
                // ... and signing in works at once.
                try {
                    auto store = std::make_shared<WindowsFileKeyValueStore>(m_file);
                    TokenStore tokens(store, noHardwareId());
                    ++finished;
                    runSync(tokens.save(StateWriterNames::token(finished), StateWriterNames::email(finished), QStringLiteral("secret"), true));
                    runSync(tokens.saveBaseUrl(StateWriterNames::baseUrl(finished)));
                    runSync(store->write(QStringLiteral("ui_theme"), QStringLiteral("bright")));
                } catch (const std::exception &) {
                    ++lockouts;
                }
                continue;
            }

            const auto document = parsedFile(m_file);
            if (!document) {
                ++unreadable;
                continue;
            }
            const qint64 stored = StateWriterNames::roundOfToken(runSync(reader.read(QStringLiteral("auth_data"))).value_or(QString()));
            if (stored < finished)
                ++lostLogins;
            for (const char *key : {"auth_data", "email", "remember_password", "account_password", "panel_base_url", "ui_theme"}) {
                if (!document->contains(key))
                    ++lostKeys;
            }
            // The next writer goes on after whatever reached the file.
            finished = std::max(finished, stored);
        }
        qInfo("%d kills, %d of them before a round was reported; %lld rounds in all (first round %lld ms after the start, then %lld ms a round)",
              kills, killedInFirstRound, static_cast<long long>(finished), static_cast<long long>(firstRoundMs),
              static_cast<long long>(roundMs));
        QCOMPARE(damagedKeys, 0);
        QCOMPARE(lockouts, 0);
        QCOMPARE(unreadable, 0);
        QCOMPARE(lostLogins, 0);
        QCOMPARE(lostKeys, 0);
        // Kills hit both the first round and a later one.
        QVERIFY2(killedInFirstRound > kills / 10 && kills - killedInFirstRound > kills / 10,
                 qPrintable(QStringLiteral("%1 kills in the first round").arg(killedInFirstRound)));
        QVERIFY2(maxTemporaries <= 1, qPrintable(QStringLiteral("%1 temporaries after a kill").arg(maxTemporaries)));
        // The last kill may have left its temporary; the next finished write
        // removes it.
        {
            auto store = std::make_shared<WindowsFileKeyValueStore>(m_file);
            runSync(store->write(QStringLiteral("ui_theme"), QStringLiteral("dark")));
        }
        QStringList left = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, (QStringList{QStringLiteral("state.json"), QStringLiteral("state.key")}));
    }
#endif

    void writersInSeveralProcessesKeepEveryKey()
    {
        const int perWriter = 40;
        // Each writer process runs two store instances and an unawaited
        // base-URL save at once; this process writes alongside them. All
        // start on the empty folder at the same moment, so that they race
        // to make the file and the key, not only to add to them.
        QVERIFY(QDir(folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QProcess first;
        QProcess second;
        first.start(kWriter, {QStringLiteral("keys"), m_file, QStringLiteral("a"), QString::number(perWriter)});
        second.start(kWriter, {QStringLiteral("keys"), m_file, QStringLiteral("b"), QString::number(perWriter)});
        auto store = std::make_shared<WindowsFileKeyValueStore>(m_file);
        for (QProcess *writer : {&first, &second}) {
            QByteArray out;
            while (!out.contains("ready\n")) {
                QVERIFY2(writer->waitForReadyRead(30000), qPrintable(writer->errorString()));
                out += writer->readAllStandardOutput();
            }
        }
        QVERIFY(!QFileInfo::exists(m_file)); // nobody has written yet
        first.write("go\n");
        second.write("go\n");
        QVERIFY(first.waitForBytesWritten() && second.waitForBytesWritten());

        TokenStore tokens(store, noHardwareId());
        std::vector<QCoro::Task<>> inFlight;
        QStringList expected;
        for (int i = 0; i < perWriter; ++i) {
            expected << QStringLiteral("ac%1").arg(i) << QStringLiteral("at%1").arg(i)
                     << QStringLiteral("bc%1").arg(i) << QStringLiteral("bt%1").arg(i)
                     << QStringLiteral("here%1").arg(i);
            inFlight.push_back(store->write(QStringLiteral("here%1").arg(i), QStringLiteral("v")));
        }
        inFlight.push_back(tokens.saveBaseUrl(StateWriterNames::baseUrl(0)));
        expected << QStringLiteral("panel_base_url");
        for (auto &task : inFlight)
            runSync(std::move(task));

        for (QProcess *writer : {&first, &second}) {
            // It may have ended while the event loop ran above.
            QVERIFY(writer->state() == QProcess::NotRunning || writer->waitForFinished(60000));
            QCOMPARE(writer->exitCode(), 0);
            QCOMPARE(writer->readAllStandardOutput().trimmed(), QByteArray("done"));
        }
        const auto document = parsedFile(m_file);
        QVERIFY(document);
        QStringList missing;
        for (const QString &key : std::as_const(expected)) {
            if (!document->contains(key.toStdString()))
                missing << key;
        }
        QCOMPARE(missing, QStringList());
    }

#ifdef Q_OS_LINUX
    void renameIsFollowedBySyncOfTheFolder()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        VEYRA_REQUIRE(!strace.isEmpty(), "strace");
        // -y names each descriptor's file, so the folder's sync can be told
        // apart from the file's.
        QProcess traced;
        traced.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"),
                              QStringLiteral("-e"), QStringLiteral("trace=rename,renameat,renameat2,link,linkat,fsync,fdatasync"),
                              QStringLiteral("-o"), m_home.filePath(QStringLiteral("trace")),
                              kWriter, QStringLiteral("keys"), m_file, QStringLiteral("x"), QStringLiteral("1")});
        traced.write("go\n"); // the writer waits for it
        traced.closeWriteChannel();
        QVERIFY(traced.waitForFinished(60000));
        QCOMPARE(traced.exitCode(), 0);
        QFile traceFile(m_home.filePath(QStringLiteral("trace")));
        QVERIFY(traceFile.open(QIODevice::ReadOnly));
        const QStringList trace = QString::fromLocal8Bit(traceFile.readAll()).split(QLatin1Char('\n'));

        // Every rename (or, for a new file, link) onto the state file is
        // followed, in the same thread, by a sync of its folder.
        // The data-protection key, new here, is linked into place the same way.
        const QString target = QLatin1Char('"') + m_file + QLatin1Char('"');
        const QString keyTarget = QLatin1Char('"') + folder() + QStringLiteral("/state.key\"");
        const QString folderSync = QStringLiteral("<%1>)").arg(QDir::cleanPath(folder()));
        int renames = 0;
        int keyLinks = 0;
        for (int i = 0; i < trace.size(); ++i) {
            const bool placed = (trace.at(i).contains(QLatin1String("rename")) || trace.at(i).contains(QLatin1String("link("))
                                 || trace.at(i).contains(QLatin1String("linkat(")))
                                && trace.at(i).endsWith(QLatin1String("= 0"));
            if (placed && trace.at(i).contains(target))
                ++renames;
            else if (placed && trace.at(i).contains(keyTarget))
                ++keyLinks;
            else
                continue;
            const QString thread = trace.at(i).section(QLatin1Char(' '), 0, 0);
            bool synced = false;
            for (int j = i + 1; j < trace.size() && !synced; ++j) {
                synced = trace.at(j).startsWith(thread + QLatin1Char(' ')) && trace.at(j).contains(QLatin1String("fsync("))
                         && trace.at(j).contains(folderSync) && trace.at(j).endsWith(QLatin1String("= 0"));
            }
            QVERIFY2(synced, qPrintable(trace.mid(i).join(QLatin1Char('\n'))));
        }
        // Two keys and the base URL: three cycles, each putting the file in place.
        QCOMPARE(renames, 3);
        QCOMPARE(keyLinks, 1);
    }
#endif
};

QTEST_GUILESS_MAIN(TestStateFileDurability)
#include "tst_state_file_durability.moc"
