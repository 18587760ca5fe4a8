#include "platform/proxy_controller_factory.h"

#include "services/windows_core_proxy_controller.h"

std::unique_ptr<ProxyController> createProxyController()
{
    return std::make_unique<WindowsCoreProxyController>();
}
