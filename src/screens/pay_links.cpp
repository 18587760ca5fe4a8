/*
 * Sends a payment link to an opener and falls back to the clipboard, telling the caller which of
 * the two happened.
 */
#include "screens/pay_links.h"

#include "util/external_links.h"

#include <QClipboard>
#include <QGuiApplication>

namespace PayLinks {

Opener systemBrowser()
{
    return [](const QString &url) { return ExternalLinks::openWebUrl(url); };
}

Outcome openOrCopy(const QString &url, const Opener &opener)
{
    bool opened = false;
    if (opener && ExternalLinks::isWebUrl(url)) {
        try {
            opened = opener(url.trimmed());
        } catch (...) {
            opened = false;
        }
    }
    if (opened)
        return Outcome::opened;
    // The link is copied as given; only the opener gets it trimmed.
    copyToClipboard(url);
    return Outcome::copied;
}

void copyToClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace PayLinks
