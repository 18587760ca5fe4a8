#include "platform/device_identity.h"

#include "platform/device_id_parsing.h"

#include <QFile>

namespace DeviceIdentity {

// Derived from the systemd machine id, the Linux counterpart of the Windows
// machine GUID, which itself never leaves the machine.
QCoro::Task<std::optional<QString>> hardwareId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    const std::optional<QString> machineId = DeviceIdParsing::machineIdFromFile(file.read(256));
    co_return DeviceIdParsing::tagged(QStringLiteral("linux"),
                                      DeviceIdParsing::appSpecificId(machineId, DeviceIdParsing::applicationId()));
}

} // namespace DeviceIdentity
