#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The release manifest beside the bundled core names the SHA-256 the core
// executable must have.
namespace ReleaseManifest {

// The manifest read from a file's bytes; absent when they are not a JSON object.
std::optional<nlohmann::json> parse(const QByteArray &content);

// "core" → "sha256", else "files" → `executableName`; the first that is a text, trimmed.
std::optional<QString> coreSha256(const nlohmann::json &manifest, const QString &executableName);

} // namespace ReleaseManifest
