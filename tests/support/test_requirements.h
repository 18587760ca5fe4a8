#pragma once

// What a test needs from the machine (root, a network namespace, a tool).
// On a developer's machine a missing need skips the test; CI provides all of
// them, so there a missing one is a failure that says what was missing,
// never a silent skip.

#include <QtTest/QTest>

namespace TestRequirements {

inline bool onCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace TestRequirements

#define VEYRA_REQUIRE(condition, what)                                                                                      \
    do {                                                                                                                     \
        if (!(condition)) {                                                                                                  \
            if (TestRequirements::onCi())                                                                                    \
                QFAIL("CI must provide this, and it is missing: " what);                                                    \
            QSKIP(what);                                                                                                     \
        }                                                                                                                    \
    } while (false)
