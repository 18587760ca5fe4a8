#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text handling behind the device id, apart from the platform calls so
// that every platform's rules are tested everywhere.
namespace DeviceIdParsing {

// The MachineGuid value in the output of
// `reg query HKLM\SOFTWARE\Microsoft\Cryptography /v MachineGuid`.
std::optional<QString> machineGuidFromRegOutput(const QString &output);

// The content of /etc/machine-id: 32 hexadecimal digits on one line.
// Anything else ("uninitialized", a damaged file) gives nothing.
std::optional<QString> machineIdFromFile(const QByteArray &content);

// The machine id must not leave the machine (machine-id(5)): what is sent is
// an id derived from it for this application alone, the way systemd's
// sd_id128_get_machine_app_specific() derives one: HMAC-SHA256 keyed with the
// machine id's 16 bytes over the application id's, cut to 16 bytes and made a
// version 4 UUID. Lower-case UUID text; nothing for a missing or all-zero id.
std::optional<QString> appSpecificId(const std::optional<QString> &machineId, const QByteArray &appId);

// This application's id for appSpecificId (16 bytes, fixed for good: a new
// one would give every installation a new device id).
QByteArray applicationId();

// `tag` + ":" + the id trimmed and lower-cased; nothing for an empty id or
// one made only of zeros and hyphens, which identifies no machine.
std::optional<QString> tagged(const QString &tag, const std::optional<QString> &id);

} // namespace DeviceIdParsing
