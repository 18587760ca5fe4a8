/*
 * Makes the width and height rules of DashboardRules callable from QML through a singleton whose
 * static methods forward to them, so the thresholds are kept in one place.
 */
#pragma once

#include "screens/windows/dashboard_rules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The dashboard's layout rules for views.
class DashboardLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Repeats the rules' enum in a form QML can name through Q_ENUM. shellLayout maps the values
    // by name, so the order of the two enums need not match.
    enum Layout { CompactShell, CompactSidebar, FullSidebar };
    Q_ENUM(Layout)

    using QObject::QObject;

    Q_INVOKABLE static Layout shellLayout(double width)
    {
        switch (DashboardRules::shellLayout(width)) {
        case DashboardRules::ShellLayout::compactShell:
            return CompactShell;
        case DashboardRules::ShellLayout::compactSidebar:
            return CompactSidebar;
        case DashboardRules::ShellLayout::fullSidebar:
            break;
        }
        return FullSidebar;
    }
    Q_INVOKABLE static bool controlsSideBySide(double width) { return DashboardRules::controlsSideBySide(width); }
    Q_INVOKABLE static double mapHeight(double availableHeight) { return DashboardRules::mapHeight(availableHeight); }
};
