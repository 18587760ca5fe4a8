#pragma once

#include "theme/app_theme_id.h"

#include <QCoroTask>
#include <chrono>

class KeyValueStore;

// The chosen theme, kept under "ui_theme" in the state file. A slow, unreadable
// or unprotectable store never blocks the theme: it falls back to the default.
class ThemePreferences
{
public:
    static inline const QString kKey = QStringLiteral("ui_theme");

    explicit ThemePreferences(KeyValueStore &store, std::chrono::milliseconds limit = std::chrono::seconds(2));

    QCoro::Task<AppThemeId> load();
    QCoro::Task<> save(AppThemeId themeId);

private:
    KeyValueStore &m_store;
    std::chrono::milliseconds m_limit;
};
