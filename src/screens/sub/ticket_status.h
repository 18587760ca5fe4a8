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
    Q_INVOKABLE static QColor listColor(int status, const QColor &accent);
    // The badge in the detail: grey and outlined when closed, else the accent, filled.
    Q_INVOKABLE static QColor detailColor(int status, const QColor &accent);
    Q_INVOKABLE static bool isClosed(int status) { return status == 1; }
};
