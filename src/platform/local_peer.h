#pragma once

#include <QtGlobal>

// Who is at the other end of a local socket. Only another launch of the same
// user may ask for the window or answer such a request.
namespace LocalPeer {

// Whether the peer of the connected local socket `descriptor` runs as this
// process's user (SO_PEERCRED on Linux). Windows limits the pipe to the user
// when it is created, so there this is always true.
bool isSameUser(qintptr descriptor);

} // namespace LocalPeer
