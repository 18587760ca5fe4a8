#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// A device id derived from the machine, so that it does not depend on the
// state file: "win:" + the Windows machine GUID, or "linux:" + a UUID derived
// from the systemd machine id for this application, lower-case. Nothing when
// the machine gives no usable id; never fails.
namespace DeviceIdentity {
QCoro::Task<std::optional<QString>> hardwareId();
}
