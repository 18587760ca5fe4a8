#pragma once

#include <QString>
#include <QStringList>

// The two colour themes, in chip order.
enum class AppThemeId { orlivo, bright };

namespace AppThemeIds {

// The id written to the state file.
inline QString storedId(AppThemeId id) { return id == AppThemeId::bright ? QStringLiteral("bright") : QStringLiteral("orlivo"); }

// Reads a stored id; older colour names map to the bright theme, anything else to the default.
inline AppThemeId parse(const QString &text)
{
    const QString value = text.trimmed().toLower();
    static const QStringList brightIds = {QStringLiteral("bright"), QStringLiteral("green"), QStringLiteral("yellow"),
                                          QStringLiteral("blue"), QStringLiteral("purple")};
    return brightIds.contains(value) ? AppThemeId::bright : AppThemeId::orlivo;
}

} // namespace AppThemeIds
