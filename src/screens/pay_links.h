#pragma once

#include <QString>

#include <functional>

// Payment pages the panel hands out: opened in the browser, and never lost
// when that does not work.
namespace PayLinks {

// Asks something to open a URL; true when it reports success. May throw.
using Opener = std::function<bool(const QString &url)>;

// The system's default browser, for http and https links only.
Opener systemBrowser();

enum class Outcome { opened, copied };

// Opens `url` with `opener` when it is a web link; when it is not, or the
// opener fails or throws, the link goes to the clipboard instead.
Outcome openOrCopy(const QString &url, const Opener &opener);

// Puts text on the system clipboard.
void copyToClipboard(const QString &text);

} // namespace PayLinks
