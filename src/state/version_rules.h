#pragma once

#include <QString>

// Client version comparison for the update notice.
namespace VersionRules {

// The version this build reports to the user and compares against.
inline constexpr const char *kClientVersion = VEYRA_CLIENT_VERSION;

// Trim, lower-case, drop a leading "v", cut build metadata after "+", and join
// whitespace and underscore runs with "-": "V1.1.0 beta+3" -> "1.1.0-beta".
QString normalizeVersion(const QString &text);

// True when the published version differs from ours. A plain inequality on
// purpose: a withdrawn release (an older published version) must also prompt.
bool clientUpdateRequired(const QString &version);

} // namespace VersionRules
