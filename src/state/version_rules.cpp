/*
 * Decides on the update notice by comparing normalized version texts for equality, without parsing
 * numbers.
 */
#include "state/version_rules.h"

#include <QRegularExpression>

namespace VersionRules {

QString normalizeVersion(const QString &text)
{
    QString value = text.trimmed().toLower();
    // Trimmed again after the letter, so "V 1.2" also becomes "1.2".
    if (value.startsWith(u'v'))
        value = value.mid(1).trimmed();
    const qsizetype plus = value.indexOf(u'+');
    if (plus >= 0)
        value.truncate(plus);
    static const QRegularExpression separators(QStringLiteral("[\\s_]+"));
    value.replace(separators, QStringLiteral("-"));
    return value;
}

bool clientUpdateRequired(const QString &version)
{
    const QString normalized = normalizeVersion(version);
    // Text with nothing left, such as "v" or "+5", names no version and asks for no update.
    if (normalized.isEmpty())
        return false;
    return normalized != normalizeVersion(QString::fromUtf8(kClientVersion));
}

} // namespace VersionRules
