// orlivo-core stand-in: the core's command line, configuration test, metrics
// endpoint and failure modes, without any real tunnel (see README.md).
#include "command_line.h"
#include "core_log.h"
#include "core_runs.h"
#include "sim_mode.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Must exist before arguments() is read below and before either run enters the event loop.
    QCoreApplication app(argc, argv);
    using namespace coresim;

    const CoreCommand command = parseCommandLine(QCoreApplication::arguments().mid(1));
    if (!command.error.isEmpty()) {
        printErr(QStringLiteral("orlivo-core: %1").arg(command.error));
        printErr(usageText());
        return ExitUsage;
    }
    // Answered before the simulation mode is parsed, so a malformed ORLIVO_CORE_SIM_MODE does not
    // stop the version from being printed.
    if (command.action == CoreCommand::Action::Version) {
        printOut(QStringLiteral("Orlivo-Core %1 (VeyraVPN stand-in core)").arg(QStringLiteral(CORE_SIM_VERSION)));
        return ExitOk;
    }

    // An unset variable reaches the parser as an empty string. A parse error ends the process
    // before the configuration is touched.
    const SimModeParse mode = parseSimMode(qEnvironmentVariable("ORLIVO_CORE_SIM_MODE"));
    if (!mode.error.isEmpty()) {
        printErr(QStringLiteral("orlivo-core: %1").arg(mode.error));
        return ExitUsage;
    }

    // The run's result becomes the process exit code.
    return command.action == CoreCommand::Action::ConfigTest ? runConfigTest(command.configPath, mode.mode)
                                                             : runService(command.configPath, mode.mode);
}
