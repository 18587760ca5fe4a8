#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Opens web pages the panel gives us (download, payment and advertisement
// links) in the user's browser. Only http and https are opened: the panel's
// text must not be able to start arbitrary local URL handlers.
class ExternalLinks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // True when `text` parses as an absolute http(s) URL with a host.
    Q_INVOKABLE static bool isWebUrl(const QString &text);
    // Returns whether the browser was asked successfully; anything else is refused.
    Q_INVOKABLE static bool openWebUrl(const QString &text);
};
