#include "api/api_config.h"

// Compiled once per flavour with VEYRA_DEV_OVERRIDES 0 or 1. Every program of
// a development tree links the development flavour through veyra_core; the
// release client puts the release flavour among its own objects, so the
// linker never takes the other one from its archive. One tree thus builds
// both clients from the same objects.
bool devOverridesEnabled()
{
    return VEYRA_DEV_OVERRIDES != 0;
}
