/*
 * Recognises from an error text that creating the TUN device was refused, and supplies the wording
 * shown for it. withHint asks isDenied first, so a text about some other failure comes back
 * unchanged.
 */
#include "platform/tun_privilege.h"

#include "services/core_diagnostics.h"

namespace TunPrivilege {

bool isDenied(const QString &text)
{
    if (CoreDiagnostics::isAccessDeniedError(text))
        return true;
    // "Permission denied" alone may concern some other file, so here it counts only beside the
    // device path: "open /dev/net/tun: Permission denied" matches in either letter case.
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("operation not permitted"))
        || (lower.contains(QLatin1String("permission denied")) && lower.contains(QLatin1String("/dev/net/tun")));
}

QString withHint(const QString &text, const QString &coreExecutable)
{
    if (!isDenied(text))
        return text;
    // The right belongs to the system helper, never to the core file itself.
    Q_UNUSED(coreExecutable);
    return text + QStringLiteral("\nOn Linux only the VeyraVPN system helper (veyravpn-helper, installed by the VeyraVPN package) may create the TUN device."
                                 " Check it with: systemctl status veyravpn-helper.socket veyravpn-helper.service;"
                                 " where polkit is not running, your user must be in the group veyravpn (sudo usermod -aG veyravpn $USER, then sign in again).");
}

QString deniedMessage()
{
    return QStringLiteral("Linux TUN 需要 CAP_NET_ADMIN 权限");
}

} // namespace TunPrivilege
