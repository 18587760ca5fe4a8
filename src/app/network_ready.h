#pragma once

#include <QCoroTask>

// Waits until the system reports a network (any reachability but
// "disconnected"). Without a network information backend nothing is known:
// it returns at once, and the connection's own preflight decides.
namespace NetworkReady {

QCoro::Task<> wait();

} // namespace NetworkReady
