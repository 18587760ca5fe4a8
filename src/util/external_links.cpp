/*
 * Vets text as a web address before handing it to the desktop.
 */
#include "util/external_links.h"

#include <QDesktopServices>
#include <QUrl>

bool ExternalLinks::isWebUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool ExternalLinks::openWebUrl(const QString &text)
{
    if (!isWebUrl(text))
        return false;
    // Trimmed and parsed strictly, just as in isWebUrl, so the URL opened is the one checked.
    return QDesktopServices::openUrl(QUrl(text.trimmed(), QUrl::StrictMode));
}
