#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The panel endpoints and the invite code, fixed when the client is built.

// The base URLs to try, at most five: the built-in list, or in a development
// build the comma-separated VEYRA_API_BASE_URLS when it is set (a release build
// ignores it).
QStringList resolveApiBaseUrls();
// The same with the override text given (absent: the built-in list).
QStringList resolveApiBaseUrls(const std::optional<QString> &override);
// Whether this is a development client that honours such overrides. Decided
// when the program is linked (build_flavour.cpp), not by the shared objects.
bool devOverridesEnabled();
// The rules behind it: split at commas, trim, drop empty and repeated entries,
// append the fallback unless present, keep the first five.
QStringList resolveApiBaseUrls(const QString &endpointText, const QString &fallbackBaseUrl);

// The invite code of this build, trimmed; when non-empty, registration uses
// it instead of a typed code.
QString buildInviteCode();
bool hasBuildInviteCode();
