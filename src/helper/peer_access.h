#pragma once

#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>
#include <sys/types.h>

// Who is at the other end of a local socket, as the kernel saw it connect.
struct PeerCredentials
{
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    // When that process started (clock ticks after boot, as /proc tells it),
    // read when the connection was accepted: it pins the process, so that
    // another one taking its id later is not taken for it. 0: unknown.
    quint64 startTime = 0;
};

// SO_PEERCRED of a connected local socket and the start time of the process
// it names; none when the kernel tells nothing. Where the kernel hands out the
// peer's pidfd (SO_PEERPIDFD), the start time is known to be that process's.
std::optional<PeerCredentials> peerCredentials(int socketDescriptor);

// The start time of the process `pid` now; none when there is none.
std::optional<quint64> processStartTime(pid_t pid);

// Decides who may connect the machine through the tunnel: root always; where
// polkit runs, its verdict on the connect action (active local sessions yes,
// inactive no, anyone else with an administrator's password); elsewhere the
// members of the helper's group.
class PeerAccess : public QObject
{
    Q_OBJECT

public:
    static inline const QString kConnectAction = QStringLiteral("com.orlivo.veyravpn.connect");

    enum class Authority { Automatic, GroupOnly };

    PeerAccess(QString group, Authority authority, QObject *parent = nullptr);

    struct Verdict
    {
        bool allowed = false;
        QString reason; // for a refusal: a Chinese text telling how to get access
    };

    QCoro::Task<Verdict> mayConnect(PeerCredentials peer);

    // Whether the user is the group's member (primary or supplementary).
    static bool isGroupMember(uid_t uid, const QString &group);

private:
    QCoro::Task<bool> _polkitRuns() const;
    QCoro::Task<std::optional<bool>> _askPolkit(PeerCredentials peer);
    Verdict _groupVerdict(uid_t uid) const;

    QString m_group;
    Authority m_authority;
};
