#pragma once

#include <QString>
#include <QStringList>

// The panel endpoints and the invite code, fixed when the client is built.

// The base URLs to try, at most five: the built-in list, or for development
// and tests the comma-separated VEYRA_API_BASE_URLS when it is set.
QStringList resolveApiBaseUrls();
// The rules behind it: split at commas, trim, drop empty and repeated entries,
// append the fallback unless present, keep the first five.
QStringList resolveApiBaseUrls(const QString &endpointText, const QString &fallbackBaseUrl);

// The invite code of this build, trimmed; when non-empty, registration uses
// it instead of a typed code.
QString buildInviteCode();
bool hasBuildInviteCode();
