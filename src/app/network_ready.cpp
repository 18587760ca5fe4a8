#include "app/network_ready.h"

#include <QCoroSignal>
#include <QNetworkInformation>
#include <QPointer>

namespace NetworkReady {

QCoro::Task<> wait()
{
    if (!QNetworkInformation::loadDefaultBackend())
        co_return;
    QPointer<QNetworkInformation> info = QNetworkInformation::instance();
    while (info && info->reachability() == QNetworkInformation::Reachability::Disconnected)
        co_await qCoro(info.data(), &QNetworkInformation::reachabilityChanged);
}

} // namespace NetworkReady
