#pragma once

#include "sim_mode.h"

#include <QString>

namespace coresim {

// Exit codes of the stand-in.
enum ExitCode : int {
    ExitOk = 0,
    ExitFailure = 1,        // a simulated failure or a runtime failure (metrics port taken)
    ExitUsage = 2,          // arguments or ORLIVO_CORE_SIM_MODE not understood
    ExitConfigRejected = 23, // the configuration file is unreadable or invalid
};

// "run -test -c FILE": checks the configuration and exits.
int runConfigTest(const QString &configPath, const SimMode &mode);

// "run -c FILE": serves the metrics endpoint until killed (needs a QCoreApplication).
int runService(const QString &configPath, const SimMode &mode);

} // namespace coresim
