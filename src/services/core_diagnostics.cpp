/*
 * Recognises access-denied failures by searching a text for known phrases and appends advice to
 * restart as administrator. Both hint functions rely on isAccessDeniedError and return other text
 * unchanged.
 */
#include "services/core_diagnostics.h"

namespace CoreDiagnostics {

namespace {
const QString _brand = QStringLiteral("VeyraVPN");
}

bool isAccessDeniedError(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("access is denied")) || lower.contains(QLatin1String("0x00000005"))
        || text.contains(QStringLiteral("拒绝访问"));
}

// Apply this once per text: the result still contains the denial phrase, so a second call would
// append the hint again.
QString withWindowsTunHint(const QString &text)
{
    if (!isAccessDeniedError(text))
        return text;
    return text + QStringLiteral("\nWindows TUN requires Administrator privileges. Restart ") + _brand
        + QStringLiteral(" Client as administrator.");
}

QString withWindowsCleanupHint(const QString &text)
{
    if (!isAccessDeniedError(text))
        return text;
    return text
        + QStringLiteral("\nWindows may require Administrator privileges to close an elevated Orlivo-Core process. Restart ")
        + _brand + QStringLiteral(" Client as administrator.");
}

} // namespace CoreDiagnostics
