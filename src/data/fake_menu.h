#pragma once

#include "models/menu_item.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The built-in profile menu.
const QList<MenuItem> &kFakeMenu();

// The menu for views: a list of maps with title, subtitle, icon, iconColor,
// tint (the names of `Theme` colours) and route.
class ProfileMenu : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList items READ items CONSTANT)

public:
    using QObject::QObject;
    static QVariantList items();
};
