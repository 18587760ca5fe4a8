/*
 * Turns the argument list into a CoreCommand without printing or exiting: a problem is returned as
 * text in `error`, and the first one found ends the parse. The action stays at its default,
 * Service, unless "version" or -test changes it. Callers have to look at `error` before using the
 * other members, which may be partly filled.
 */
#include "command_line.h"

namespace coresim {

CoreCommand parseCommandLine(const QStringList &arguments)
{
    CoreCommand command;
    if (arguments.isEmpty()) {
        command.error = QStringLiteral("no command given");
        return command;
    }
    // Only a lone "version" counts; with more arguments it falls through and is reported as an
    // unknown command.
    if (arguments.first() == QLatin1String("version") && arguments.size() == 1) {
        command.action = CoreCommand::Action::Version;
        return command;
    }
    if (arguments.first() != QLatin1String("run")) {
        command.error = QStringLiteral("unknown command \"%1\"").arg(arguments.first());
        return command;
    }

    bool configGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-test")) {
            command.action = CoreCommand::Action::ConfigTest;
        } else if (argument == QLatin1String("-c")) {
            if (configGiven) {
                command.error = QStringLiteral("only one -c FILE is supported");
                return command;
            }
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty()) {
                command.error = QStringLiteral("-c needs a configuration file path");
                return command;
            }
            // Steps over the path so that the loop does not read it as an option.
            command.configPath = arguments.at(++i);
            configGiven = true;
        } else {
            command.error = QStringLiteral("unknown argument \"%1\"").arg(argument);
            return command;
        }
    }
    if (!configGiven)
        command.error = QStringLiteral("missing -c FILE");
    return command;
}

QString usageText()
{
    return QStringLiteral("usage: orlivo-core run [-test] -c FILE | orlivo-core version");
}

} // namespace coresim
