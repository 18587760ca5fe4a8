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

// The content of /etc/machine-id: hexadecimal digits on one line. Anything
// else ("uninitialized", a damaged file) gives nothing.
std::optional<QString> machineIdFromFile(const QByteArray &content);

// `tag` + ":" + the id trimmed and lower-cased; nothing for an empty id or
// one made only of zeros and hyphens, which identifies no machine.
std::optional<QString> tagged(const QString &tag, const std::optional<QString> &id);

} // namespace DeviceIdParsing
