// Who may connect, against a stand-in polkit authority on a private bus: the
// helper's system bus is pointed at a dbus-daemon of the test's own, where a
// virtual object answers CheckAuthorization the way the test asks and keeps
// what it was asked.
#include "test_requirements.h"
#include "helper/peer_access.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "run_sync.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobodyUid = 65534; // primary group "nogroup"
const QString kPolkitService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString kAuthorityPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");

class StandInAuthority : public QDBusVirtualObject
{
public:
    enum class Answer { Authorized, NotAuthorized, Failing };
    Answer answer = Answer::Authorized;

    struct Asked
    {
        QString subjectKind;
        QVariantMap subject;
        QString action;
        quint32 flags = 0;
    };
    QList<Asked> asked;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("CheckAuthorization"))
            return false;
        const QList<QVariant> args = message.arguments();
        Asked entry;
        const QDBusArgument subject = args.value(0).value<QDBusArgument>();
        subject.beginStructure();
        subject >> entry.subjectKind >> entry.subject;
        subject.endStructure();
        entry.action = args.value(1).toString();
        entry.flags = args.value(3).toUInt();
        asked.append(entry);
        if (answer == Answer::Failing) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"),
                                                     QStringLiteral("stand-in failure")));
            return true;
        }
        QDBusArgument result;
        result.beginStructure();
        result << (answer == Answer::Authorized) << false << QMap<QString, QString>();
        result.endStructure();
        connection.send(message.createReply(QVariant::fromValue(result)));
        return true;
    }
};

quint64 startTimeOf(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toULongLong();
}

// This process as the helper sees it when it accepts a connection of `uid`.
PeerCredentials ourselvesAs(uid_t uid)
{
    return {::getpid(), uid, uid, startTimeOf(::getpid())};
}

} // namespace

class TestPeerAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void verdicts_data();
    void verdicts();
    void asksAboutTheProcessAndTheAction();
    void aGoneProcessIsRefused();
    void theProcessIsPinnedWhenItConnects();
    void anotherUsersClientIsPinnedByTheHelpersUser();

private:
    QProcess m_bus;
    QString m_address;
    StandInAuthority m_authority;
};

void TestPeerAccess::initTestCase()
{
    VEYRA_REQUIRE(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(), "dbus-daemon (package dbus-daemon)");
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted());
    QTRY_VERIFY(m_bus.canReadLine());
    m_address = QString::fromUtf8(m_bus.readLine().trimmed());
    QVERIFY(!m_address.isEmpty());
    // The helper asks "the system bus": here, ours.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    QDBusConnection authority = QDBusConnection::connectToBus(m_address, QStringLiteral("authority"));
    QVERIFY(authority.isConnected());
    QVERIFY(authority.registerVirtualObject(kAuthorityPath, &m_authority));
    QVERIFY(QDBusConnection::systemBus().isConnected());
}

void TestPeerAccess::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("authority"));
    m_bus.kill();
    m_bus.waitForFinished();
}

void TestPeerAccess::verdicts_data()
{
    QTest::addColumn<bool>("polkitRuns");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("groupOnly");
    QTest::addColumn<bool>("groupMember");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("reasonMentions");

    using A = StandInAuthority::Answer;
    // Where polkit runs, its verdict decides, membership or not.
    QTest::newRow("polkit yes, no member") << true << int(A::Authorized) << false << false << true << QString();
    QTest::newRow("polkit no, member") << true << int(A::NotAuthorized) << false << true << false << QStringLiteral("polkit");
    // polkit failing: the group decides, as without polkit.
    QTest::newRow("polkit fails, member") << true << int(A::Failing) << false << true << true << QString();
    QTest::newRow("polkit fails, no member") << true << int(A::Failing) << false << false << false << QStringLiteral("usermod");
    // Without polkit, or told to ignore it, only the group counts.
    QTest::newRow("no polkit, member") << false << int(A::Authorized) << false << true << true << QString();
    QTest::newRow("no polkit, no member") << false << int(A::Authorized) << false << false << false << QStringLiteral("usermod");
    QTest::newRow("group only, polkit yes") << true << int(A::Authorized) << true << false << false << QStringLiteral("usermod");
}

void TestPeerAccess::verdicts()
{
    QFETCH(bool, polkitRuns);
    QFETCH(int, answer);
    QFETCH(bool, groupOnly);
    QFETCH(bool, groupMember);
    QFETCH(bool, allowed);
    QFETCH(QString, reasonMentions);

    QDBusConnection authority(QStringLiteral("authority"));
    if (polkitRuns)
        QVERIFY(authority.registerService(kPolkitService));
    else
        authority.unregisterService(kPolkitService);
    QTRY_COMPARE(QDBusConnection::systemBus().interface()->isServiceRegistered(kPolkitService).value(), polkitRuns);
    m_authority.answer = StandInAuthority::Answer(answer);
    m_authority.asked.clear();

    // nobody's primary group is nogroup; the other group does not exist.
    PeerAccess access(groupMember ? QStringLiteral("nogroup") : QStringLiteral("veyravpn-no-such-group"),
                      groupOnly ? PeerAccess::Authority::GroupOnly : PeerAccess::Authority::Automatic);
    const PeerAccess::Verdict verdict = runSync(access.mayConnect(ourselvesAs(kNobodyUid)));
    QCOMPARE(verdict.allowed, allowed);
    QCOMPARE(m_authority.asked.size(), polkitRuns && !groupOnly ? 1 : 0);
    if (allowed)
        QVERIFY(verdict.reason.isEmpty());
    else
        QVERIFY2(verdict.reason.contains(reasonMentions), qPrintable(verdict.reason));

    // Root needs nobody's word.
    m_authority.asked.clear();
    QVERIFY(runSync(access.mayConnect(ourselvesAs(0))).allowed);
    QVERIFY(m_authority.asked.isEmpty());
}

void TestPeerAccess::asksAboutTheProcessAndTheAction()
{
    QDBusConnection authority(QStringLiteral("authority"));
    QVERIFY(authority.registerService(kPolkitService));
    m_authority.answer = StandInAuthority::Answer::Authorized;
    m_authority.asked.clear();

    PeerAccess access(QStringLiteral("veyravpn-no-such-group"), PeerAccess::Authority::Automatic);
    QVERIFY(runSync(access.mayConnect(ourselvesAs(kNobodyUid))).allowed);
    QCOMPARE(m_authority.asked.size(), 1);
    const StandInAuthority::Asked &asked = m_authority.asked.first();
    QCOMPARE(asked.action, PeerAccess::kConnectAction);
    QCOMPARE(asked.subjectKind, QStringLiteral("unix-process"));
    // The process pinned by its start time, so that a recycled id cannot borrow the verdict.
    QCOMPARE(asked.subject.value(QStringLiteral("pid")).toUInt(), quint32(::getpid()));
    QCOMPARE(asked.subject.value(QStringLiteral("start-time")).toULongLong(), startTimeOf(::getpid()));
    QCOMPARE(asked.subject.value(QStringLiteral("uid")).toInt(), int(kNobodyUid));
    QCOMPARE(asked.flags, 1u); // the user may be asked for a password
}

void TestPeerAccess::aGoneProcessIsRefused()
{
    QDBusConnection authority(QStringLiteral("authority"));
    QVERIFY(authority.registerService(kPolkitService));
    m_authority.answer = StandInAuthority::Answer::Authorized;
    m_authority.asked.clear();

    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    PeerAccess access(QStringLiteral("nogroup"), PeerAccess::Authority::Automatic);
    QVERIFY(!runSync(access.mayConnect({child, kNobodyUid, kNobodyUid, 1})).allowed);
    QVERIFY(m_authority.asked.isEmpty());
}

// The process is pinned when the connection is accepted: polkit judges that
// one, and a process that took its id later (another start time) is refused
// without asking, as is the connection of a process that is gone.
void TestPeerAccess::theProcessIsPinnedWhenItConnects()
{
    QDBusConnection authority(QStringLiteral("authority"));
    QVERIFY(authority.registerService(kPolkitService));
    m_authority.answer = StandInAuthority::Answer::Authorized;
    m_authority.asked.clear();

    // A child connects to a listener of ours (an abstract name) and waits.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QByteArray("veyra-peer-test-") + QByteArray::number(::getpid());
    std::memcpy(address.sun_path + 1, name.constData(), name.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0);
    QVERIFY(::listen(listener, 1) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0)
            ::_exit(1);
        char byte;
        (void)::read(fd, &byte, 1); // until the test is done with it
        ::_exit(0);
    }
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(connection >= 0);
    std::optional<PeerCredentials> accepted = peerCredentials(connection);
    QVERIFY(accepted);
    accepted->uid = kNobodyUid; // not root, whom polkit is never asked about
    QCOMPARE(accepted->pid, child);
    QCOMPARE(accepted->startTime, startTimeOf(child));
    QVERIFY(accepted->startTime != 0);

    PeerAccess access(QStringLiteral("veyravpn-no-such-group"), PeerAccess::Authority::Automatic);
    QVERIFY(runSync(access.mayConnect(*accepted)).allowed);
    QCOMPARE(m_authority.asked.size(), 1);
    QCOMPARE(m_authority.asked.first().subject.value(QStringLiteral("start-time")).toULongLong(), accepted->startTime);

    // The id now held by another process than the one that connected.
    PeerCredentials successor = *accepted;
    successor.startTime += 1;
    QVERIFY(!runSync(access.mayConnect(successor)).allowed);
    QCOMPARE(m_authority.asked.size(), 1);

    QVERIFY(::write(connection, "x", 1) == 1);
    ::waitpid(child, nullptr, 0);
    QVERIFY(!runSync(access.mayConnect(*accepted)).allowed);
    QCOMPARE(m_authority.asked.size(), 1);
    ::close(connection);
    ::close(listener);
}

// The helper runs as its own user and its clients as theirs: a process it may
// not signal is still there, and pinned like any other.
void TestPeerAccess::anotherUsersClientIsPinnedByTheHelpersUser()
{
    VEYRA_REQUIRE(::geteuid() == 0, "root, to run the client and the helper's side as two other users");
    constexpr uid_t kClientUid = 64051;
    constexpr uid_t kHelperUid = 64052;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QByteArray("veyra-peer-users-") + QByteArray::number(::getpid());
    std::memcpy(address.sun_path + 1, name.constData(), name.size());
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0);
    QVERIFY(::listen(listener, 1) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kClientUid, kClientUid, kClientUid) != 0
            || ::setresuid(kClientUid, kClientUid, kClientUid) != 0)
            ::_exit(1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0)
            ::_exit(1);
        char byte;
        (void)::read(fd, &byte, 1);
        ::_exit(0);
    }
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(connection >= 0);
    QCOMPARE(::seteuid(kHelperUid), 0);
    const std::optional<PeerCredentials> accepted = peerCredentials(connection);
    QCOMPARE(::seteuid(0), 0);
    QVERIFY(::write(connection, "x", 1) == 1);
    ::waitpid(child, nullptr, 0);
    ::close(connection);
    ::close(listener);
    QVERIFY(accepted);
    QCOMPARE(accepted->uid, kClientUid);
    QVERIFY(accepted->startTime != 0);
}

QTEST_GUILESS_MAIN(TestPeerAccess)
#include "tst_peer_access.moc"
