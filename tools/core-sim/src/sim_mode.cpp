/*
 * Turns the raw mode text into a SimModeParse by trying, in order, the default, the fixed names
 * and the forms with an argument; whatever is left becomes an error. The first match returns. On
 * an error the mode keeps its default kind, Normal, so a caller has to look at the error text
 * before using the mode.
 */
#include "sim_mode.h"

namespace coresim {

SimModeParse parseSimMode(const QString &rawValue)
{
    SimModeParse result;
    const QString value = rawValue.trimmed();
    using Kind = SimMode::Kind;

    if (value.isEmpty() || value == QLatin1String("normal"))
        return result;

    const struct { const char *name; Kind kind; } plainModes[] = {
        {"exit1", Kind::Exit1},
        {"access-denied", Kind::AccessDenied},
        {"no-net-admin", Kind::NoNetAdmin},
        {"hang-test", Kind::HangTest},
        {"metrics-garbage", Kind::MetricsGarbage},
        {"metrics-500", Kind::Metrics500},
        {"metrics-text", Kind::MetricsText},
        {"metrics-huge", Kind::MetricsHuge},
    };
    for (const auto &plain : plainModes) {
        if (value == QLatin1String(plain.name)) {
            result.mode.kind = plain.kind;
            return result;
        }
    }

    // Takes everything after the first colon: "spam:1:2" gives "1:2", which toInt() then refuses.
    const QString argument = value.section(QLatin1Char(':'), 1);
    bool ok = false;
    if (value.startsWith(QLatin1String("exit-after:"))) {
        const double seconds = argument.toDouble(&ok);
        // Zero is refused and 86400 accepted. "nan" converts with ok set, but fails both
        // comparisons and so ends in the error.
        if (ok && seconds > 0 && seconds <= 86400) {
            result.mode.kind = Kind::ExitAfter;
            result.mode.seconds = seconds;
            return result;
        }
        result.error = QStringLiteral("exit-after needs seconds between 0 and 86400, got \"%1\"").arg(argument);
        return result;
    }
    if (value.startsWith(QLatin1String("spam:"))) {
        const int lines = argument.toInt(&ok);
        if (ok && lines >= 1 && lines <= 1000000) {
            result.mode.kind = Kind::Spam;
            result.mode.lines = lines;
            return result;
        }
        result.error = QStringLiteral("spam needs a line count between 1 and 1000000, got \"%1\"").arg(argument);
        return result;
    }

    result.error = QStringLiteral("unknown ORLIVO_CORE_SIM_MODE \"%1\"").arg(value);
    return result;
}

} // namespace coresim
