#pragma once

#include <QString>

// The core needs a right to create its TUN device: Administrator on Windows,
// the CAP_NET_ADMIN capability on Linux. Recognising the core's refusal and
// telling the user how to grant the right.
namespace TunPrivilege {

// Whether core output shows that creating the TUN device was refused: the
// Windows texts everywhere ("access is denied", "0x00000005", "拒绝访问"); on
// Linux also "operation not permitted" (the kernel's answer without
// CAP_NET_ADMIN) and "permission denied" on /dev/net/tun.
bool isDenied(const QString &text);

// `text`, followed when it shows the refusal by a line telling how to grant the
// right to the core at `coreExecutable`.
QString withHint(const QString &text, const QString &coreExecutable);

// The short message of a status whose core was refused the device.
QString deniedMessage();

} // namespace TunPrivilege
