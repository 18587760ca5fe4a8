#pragma once

#include <QColor>
#include <QString>

// One entry of the profile menu. `icon` is a Material icon code point.
struct MenuItem
{
    QString title;
    QString subtitle;
    QString icon;
    QColor iconColor;
    QColor tint;
    QString route;
};
