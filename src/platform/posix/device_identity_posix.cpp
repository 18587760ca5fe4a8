#include "platform/device_identity.h"

#include "platform/device_id_parsing.h"

#include <QFile>

namespace DeviceIdentity {

// The systemd machine id, the Linux counterpart of the Windows machine GUID.
QCoro::Task<std::optional<QString>> hardwareId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return DeviceIdParsing::tagged(QStringLiteral("linux"), DeviceIdParsing::machineIdFromFile(file.read(256)));
}

} // namespace DeviceIdentity
