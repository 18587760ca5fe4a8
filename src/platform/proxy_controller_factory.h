#pragma once

#include "services/proxy_controller.h"

#include <memory>

// The application's proxy controller: the core process controller.
std::unique_ptr<ProxyController> createProxyController();
