#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace WindowSettings {

// The desktop window's own settings (its geometry, whether the tray notice was
// shown): the user's VeyraVPN.ini, or the file given (tests give their own).
std::unique_ptr<QSettings> open(const QString &file);

} // namespace WindowSettings
