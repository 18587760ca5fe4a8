#include "helper/peer_access.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDebug>
#include <QFile>
#include <QCoroDBusPendingCall>
#include <QCoroDBusPendingReply>
#include <QDBusReply>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/syscall.h>

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace {

const QString _polkitService = QStringLiteral("org.freedesktop.PolicyKit1");

// SO_PEERPIDFD (Linux 6.5); older kernels refuse it and the start time read
// at accept stands alone.
#ifdef SO_PEERPIDFD
constexpr int kPeerPidfd = SO_PEERPIDFD;
#else
constexpr int kPeerPidfd = 77;
#endif

// The subject polkit judges: the asking process, pinned by its start time so a
// recycled process id cannot borrow another's verdict.
struct PolkitSubject
{
    QString kind;
    QVariantMap details;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PolkitSubject &subject)
{
    argument.beginStructure();
    argument << subject.kind << subject.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PolkitSubject &subject)
{
    argument.beginStructure();
    argument >> subject.kind >> subject.details;
    argument.endStructure();
    return argument;
}

// Field 22 of /proc/<pid>/stat, counted after the command name's closing
// parenthesis (the name itself may hold spaces and parentheses).
std::optional<quint64> _statStartTime(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state is field 3, so start time (22) is index 19.
    bool ok = false;
    const quint64 start = fields.value(19).toULongLong(&ok);
    return ok ? std::optional<quint64>(start) : std::nullopt;
}

QString _groupHint(const QString &group)
{
    return QStringLiteral("当前用户没有连接权限：VeyraVPN 系统服务只接受 %1 用户组成员的连接请求。"
                          "请让管理员执行 sudo usermod -aG %1 <用户名>，然后注销并重新登录。")
        .arg(group);
}

} // namespace

Q_DECLARE_METATYPE(PolkitSubject)

std::optional<quint64> processStartTime(pid_t pid)
{
    return pid > 0 ? _statStartTime(pid) : std::nullopt;
}

std::optional<PeerCredentials> peerCredentials(int socketDescriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    PeerCredentials peer{credentials.pid, credentials.uid, credentials.gid, 0};
    // The peer's own pidfd, where the kernel has it: alive after the read,
    // the start time read was that process's and not a successor's.
    int pidfd = -1;
    socklen_t pidfdLength = sizeof pidfd;
    const bool pinned = ::getsockopt(socketDescriptor, SOL_SOCKET, kPeerPidfd, &pidfd, &pidfdLength) == 0 && pidfd >= 0;
    const std::optional<quint64> started = processStartTime(peer.pid);
    if (pinned) {
        // Signal 0 checks only that it exists; another user's process may
        // not be signalled by us (EPERM), and is still there.
        const bool alive = ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0 || errno == EPERM;
        ::close(pidfd);
        if (!alive)
            return peer; // gone already: nobody to authorise
    }
    peer.startTime = started.value_or(0);
    return peer;
}

PeerAccess::PeerAccess(QString group, Authority authority, QObject *parent)
    : QObject(parent)
    , m_group(std::move(group))
    , m_authority(authority)
{
    qDBusRegisterMetaType<PolkitSubject>();
    // The details argument (a{ss}); without it every question fails to marshal.
    qDBusRegisterMetaType<QMap<QString, QString>>();
}

bool PeerAccess::isGroupMember(uid_t uid, const QString &group)
{
    const QByteArray groupName = group.toLocal8Bit();
    const struct group *entry = ::getgrnam(groupName.constData());
    if (!entry)
        return false;
    const gid_t wanted = entry->gr_gid;
    const struct passwd *user = ::getpwuid(uid);
    if (!user)
        return false;
    const QByteArray userName(user->pw_name);
    const gid_t primary = user->pw_gid;
    if (primary == wanted)
        return true;
    int count = 32;
    std::vector<gid_t> groups(count);
    while (::getgrouplist(userName.constData(), primary, groups.data(), &count) < 0)
        groups.resize(count);
    groups.resize(count);
    return std::find(groups.begin(), groups.end(), wanted) != groups.end();
}

PeerAccess::Verdict PeerAccess::_groupVerdict(uid_t uid) const
{
    if (isGroupMember(uid, m_group))
        return {true, {}};
    return {false, _groupHint(m_group)};
}

QCoro::Task<bool> PeerAccess::_polkitRuns() const
{
    if (m_authority == Authority::GroupOnly)
        co_return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        co_return false;
    // Asked without blocking the loop: other clients are served meanwhile.
    const QDBusReply<bool> owned = co_await bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), _polkitService);
    if (owned.isValid() && owned.value())
        co_return true;
    const QDBusReply<QStringList> activatable = co_await bus.interface()->asyncCall(QStringLiteral("ListActivatableNames"));
    co_return activatable.isValid() && activatable.value().contains(_polkitService);
}

QCoro::Task<std::optional<bool>> PeerAccess::_askPolkit(PeerCredentials peer)
{
    // The process that connected, and no other: gone, or its id taken by
    // another process since, it is nobody to authorise.
    const std::optional<quint64> startTime = processStartTime(peer.pid);
    if (peer.startTime == 0 || !startTime || *startTime != peer.startTime) {
        qInfo().noquote() << "VeyraVPN helper: the process" << peer.pid << "that connected is gone; refused";
        co_return false;
    }
    PolkitSubject subject;
    subject.kind = QStringLiteral("unix-process");
    subject.details = {
        {QStringLiteral("pid"), QVariant::fromValue<quint32>(quint32(peer.pid))},
        {QStringLiteral("start-time"), QVariant::fromValue<quint64>(peer.startTime)},
        {QStringLiteral("uid"), QVariant::fromValue<qint32>(qint32(peer.uid))},
    };
    QDBusMessage call = QDBusMessage::createMethodCall(_polkitService, QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                                                       QStringLiteral("org.freedesktop.PolicyKit1.Authority"),
                                                       QStringLiteral("CheckAuthorization"));
    constexpr quint32 allowUserInteraction = 1;
    call << QVariant::fromValue(subject) << kConnectAction << QVariant::fromValue(QMap<QString, QString>())
         << allowUserInteraction << QString();
    // An administrator's password may be asked for: allow the user time.
    const QDBusMessage reply = co_await QDBusConnection::systemBus().asyncCall(call, 5 * 60 * 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qWarning().noquote() << "VeyraVPN helper: polkit did not answer:" << reply.errorMessage();
        co_return std::nullopt;
    }
    const QDBusArgument result = reply.arguments().first().value<QDBusArgument>();
    bool authorized = false;
    bool challenge = false;
    result.beginStructure();
    result >> authorized >> challenge;
    result.endStructure();
    co_return authorized;
}

QCoro::Task<PeerAccess::Verdict> PeerAccess::mayConnect(PeerCredentials peer)
{
    if (peer.uid == 0)
        co_return Verdict{true, {}};
    if (!co_await _polkitRuns())
        co_return _groupVerdict(peer.uid);
    const std::optional<bool> authorized = co_await _askPolkit(peer);
    if (!authorized) // polkit failed: the group decides, as without polkit
        co_return _groupVerdict(peer.uid);
    if (*authorized)
        co_return Verdict{true, {}};
    co_return Verdict{false, QStringLiteral("系统策略 (polkit) 不允许当前会话建立 VeyraVPN 连接：请在本机已登录的活动会话中连接，"
                                            "或让管理员在 polkit 规则中为动作 %1 授权。")
                                 .arg(kConnectAction)};
}
