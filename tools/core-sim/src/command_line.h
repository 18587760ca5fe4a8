#pragma once

#include <QString>
#include <QStringList>

namespace coresim {

// The core's command line: "run -test -c FILE", "run -c FILE" or "version".
struct CoreCommand
{
    enum class Action { ConfigTest, Service, Version };
    Action action = Action::Service;
    QString configPath;
    QString error; // not empty: the arguments were not understood
};

CoreCommand parseCommandLine(const QStringList &arguments);
QString usageText();

} // namespace coresim
