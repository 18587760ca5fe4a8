#include "platform/tun_privilege.h"

#include "services/core_diagnostics.h"

namespace TunPrivilege {

namespace {

// A path as one shell word, for a command the user copies.
QString _shellQuoted(const QString &path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

bool isDenied(const QString &text)
{
    if (CoreDiagnostics::isAccessDeniedError(text))
        return true;
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("operation not permitted"))
        || (lower.contains(QLatin1String("permission denied")) && lower.contains(QLatin1String("/dev/net/tun")));
}

QString withHint(const QString &text, const QString &coreExecutable)
{
    if (!isDenied(text))
        return text;
    return text + QStringLiteral("\nLinux TUN requires the CAP_NET_ADMIN capability on the core. Grant it with: sudo setcap cap_net_admin+ep ")
        + _shellQuoted(coreExecutable) + QStringLiteral(" (installing the VeyraVPN package does this).");
}

QString deniedMessage()
{
    return QStringLiteral("Linux TUN 需要 CAP_NET_ADMIN 权限");
}

} // namespace TunPrivilege
