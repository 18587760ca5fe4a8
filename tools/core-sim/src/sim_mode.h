#pragma once

#include <QString>

namespace coresim {

// Failure the stand-in plays, chosen by ORLIVO_CORE_SIM_MODE (see README.md).
struct SimMode
{
    enum class Kind {
        Normal,         // unset or "normal"
        Exit1,          // "exit1": service run prints one line and exits with 1
        AccessDenied,   // "access-denied": service run fails to create the TUN interface (Windows text)
        NoNetAdmin,     // "no-net-admin": the same as a Linux core without CAP_NET_ADMIN
        HangTest,       // "hang-test": the configuration test never finishes
        ExitAfter,      // "exit-after:N": service run exits with 1 after N seconds
        Spam,           // "spam:N": service run writes N numbered lines and exits with 1
        MetricsGarbage, // "metrics-garbage": /debug/vars answers 200 with a body that is not JSON
        Metrics500,     // "metrics-500": /debug/vars answers status 500
        MetricsText,    // "metrics-text": counters are served as decimal texts
        MetricsHuge,    // "metrics-huge": the counters padded to a 1 MiB document
    };
    Kind kind = Kind::Normal;
    double seconds = 0; // ExitAfter
    int lines = 0;      // Spam
};

struct SimModeParse
{
    SimMode mode;
    QString error; // not empty: the value was not understood
};

SimModeParse parseSimMode(const QString &value);

} // namespace coresim
