/*
 * An empty name selects the per-user file; both branches ask for IniFormat, so Windows does not
 * use the registry.
 */
#include "app/window_settings.h"

namespace WindowSettings {

std::unique_ptr<QSettings> open(const QString &file)
{
    if (file.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orlivo"), QStringLiteral("VeyraVPN"));
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}

} // namespace WindowSettings
