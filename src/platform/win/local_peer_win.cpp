#include "platform/local_peer.h"

namespace LocalPeer {

// The pipe is created with access for this user only (UserAccessOption).
bool isSameUser(qintptr)
{
    return true;
}

} // namespace LocalPeer
