/*
 * Reads the release manifest and finds the expected core hash in it, reporting malformed content
 * as an absent value instead of throwing.
 */
#include "services/release_manifest.h"

namespace ReleaseManifest {

std::optional<nlohmann::json> parse(const QByteArray &content)
{
    // The final false turns parse exceptions off; bad input yields a discarded value, tested next.
    nlohmann::json manifest = nlohmann::json::parse(content.cbegin(), content.cend(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        return std::nullopt;
    return manifest;
}

std::optional<QString> coreSha256(const nlohmann::json &manifest, const QString &executableName)
{
    const auto textAt = [&manifest](const char *group, const std::string &key) -> std::optional<QString> {
        const auto outer = manifest.find(group);
        if (outer == manifest.end() || !outer->is_object())
            return std::nullopt;
        const auto inner = outer->find(key);
        if (inner == outer->end() || !inner->is_string())
            return std::nullopt;
        return QString::fromStdString(inner->get<std::string>()).trimmed();
    };
    // A text here wins even when blank; "files" is consulted only if this entry is absent or not a
    // text.
    if (auto hash = textAt("core", "sha256"))
        return hash;
    return textAt("files", executableName.toStdString());
}

} // namespace ReleaseManifest
