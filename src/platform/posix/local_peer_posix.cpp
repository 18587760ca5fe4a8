/*
 * Compares the user the kernel recorded for a local socket's peer with this process's effective
 * user; a negative descriptor or a failed query yields false.
 */
#include "platform/local_peer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace LocalPeer {

bool isSameUser(qintptr descriptor)
{
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t length = sizeof peer;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return descriptor >= 0 && ::getpeereid(int(descriptor), &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

} // namespace LocalPeer
