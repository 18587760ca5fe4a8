#pragma once

#include "theme/app_palette.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// How plan cards colour a plan: the three built-in plan accents follow the
// theme, any other colour is used as it is.
namespace PlanDisplayRules {

QColor themeAccent(const QColor &planAccent, const AppPalette &palette);

} // namespace PlanDisplayRules

// The same rule for views, given the current theme's colours.
class PlanDisplay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QColor themeAccent(const QColor &planAccent, const QString &themeId, const QColor &primary,
                                          const QColor &primaryDeep, const QColor &secondary);
};
