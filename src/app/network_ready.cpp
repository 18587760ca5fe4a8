/*
 * Suspends the calling coroutine while the system reports itself disconnected, testing the state
 * again after each change signal.
 */
#include "app/network_ready.h"

#include "util/next_emission.h"

#include <QNetworkInformation>
#include <QPointer>

namespace NetworkReady {

QCoro::Task<> wait()
{
    if (!QNetworkInformation::loadDefaultBackend())
        co_return;
    // The guarded pointer is tested after each resumption, as the object may be gone by then.
    QPointer<QNetworkInformation> info = QNetworkInformation::instance();
    while (info && info->reachability() == QNetworkInformation::Reachability::Disconnected)
        co_await nextEmission(info.data(), &QNetworkInformation::reachabilityChanged);
}

} // namespace NetworkReady
