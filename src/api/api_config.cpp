/*
 * Works out the panel base URLs and the invite code from values compiled into the build. A
 * development client tries an environment variable first and uses the built-in list when that
 * yields no URL.
 */
#include "api/api_config.h"

#include "api_build_config.h"

namespace {

constexpr int _maxBaseUrls = 5;

QString _builtInEndpointText()
{
    return QString::fromUtf8(VEYRA_BUILTIN_API_BASE_URLS);
}

// The first built-in URL.
QString _fallbackBaseUrl()
{
    return _builtInEndpointText().section(QLatin1Char(','), 0, 0);
}

} // namespace

QStringList resolveApiBaseUrls(const QString &endpointText, const QString &fallbackBaseUrl)
{
    QStringList urls;
    const auto take = [&](const QString &piece) {
        const QString url = piece.trimmed();
        if (!url.isEmpty() && !urls.contains(url))
            urls.append(url);
    };
    for (const QString &piece : endpointText.split(QLatin1Char(',')))
        take(piece);
    // The fallback goes last, so five different listed URLs push it out at the cut below, and one
    // already listed adds nothing.
    take(fallbackBaseUrl);
    return urls.mid(0, _maxBaseUrls);
}

QStringList resolveApiBaseUrls()
{
    return resolveApiBaseUrls(devOverridesEnabled() ? std::optional<QString>(qEnvironmentVariable("VEYRA_API_BASE_URLS"))
                                                    : std::nullopt);
}

QStringList resolveApiBaseUrls(const std::optional<QString> &override)
{
    // The override brings its own list only: no built-in host is mixed in.
    const QStringList overridden = override ? resolveApiBaseUrls(*override, QString()) : QStringList();
    // A variable that is unset, blank or only commas leaves this list empty and so ends at the
    // built-in URLs.
    if (!overridden.isEmpty())
        return overridden;
    return resolveApiBaseUrls(_builtInEndpointText(), _fallbackBaseUrl());
}

QString buildInviteCode()
{
    return QString::fromUtf8(VEYRA_BUILD_INVITE_CODE).trimmed();
}

bool hasBuildInviteCode()
{
    return !buildInviteCode().isEmpty();
}
