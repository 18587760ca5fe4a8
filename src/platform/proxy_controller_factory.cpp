#include "platform/proxy_controller_factory.h"

#include "services/windows_core_proxy_controller.h"

#ifndef Q_OS_WIN
#include "api/api_config.h"
#include "platform/posix/helper_proxy_controller.h"
#include "services/helper_protocol.h"
#endif

std::unique_ptr<ProxyController> createProxyController()
{
#ifndef Q_OS_WIN
    // Only the system helper may create the TUN device: a release build always
    // asks it; a development build when pointed at one.
    if (!devOverridesEnabled())
        return std::make_unique<HelperProxyController>(QString::fromLatin1(HelperProtocol::kDefaultSocketPath));
    const QString developmentSocket = qEnvironmentVariable("VEYRA_HELPER_SOCKET");
    if (!developmentSocket.isEmpty())
        return std::make_unique<HelperProxyController>(developmentSocket);
#endif
    return std::make_unique<WindowsCoreProxyController>();
}
