/*
 * Answers the TUN privilege questions for Windows, leaving both the recognition of a refusal and
 * the hint's text to CoreDiagnostics.
 */
#include "platform/tun_privilege.h"

#include "services/core_diagnostics.h"

namespace TunPrivilege {

bool isDenied(const QString &text)
{
    return CoreDiagnostics::isAccessDeniedError(text);
}

QString withHint(const QString &text, const QString &)
{
    return CoreDiagnostics::withWindowsTunHint(text);
}

QString deniedMessage()
{
    return QStringLiteral("Windows TUN 需要管理员权限");
}

} // namespace TunPrivilege
