#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How a ticket's status reads and is coloured: 0 in progress, 1 closed,
// 2 answered, anything else unknown.
class TicketStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString label(int status);
    // The badge colour in the list; `accent` is the palette's accent colour.
    // The grey and amber are the readable text shades of the variant.
    Q_INVOKABLE static QColor listColor(int status, const QColor &accent, bool dark);
    // The badge in the detail: grey and outlined when closed, else the accent, filled.
    Q_INVOKABLE static QColor detailColor(int status, const QColor &accent, bool dark);
    Q_INVOKABLE static bool isClosed(int status) { return status == 1; }
};
